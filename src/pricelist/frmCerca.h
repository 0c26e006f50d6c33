#pragma once

#include "pricelist/ItemSearch.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace brenzola {

class frmStrutturaListini;
class FoundItemsModel;

// Finds items of every list by exact code, description, VAT rate, markup or discount, and
// opens the properties of a found item whose list is open in the tree. A child window of the
// main window, one at a time; it keeps the last search's rows until the next search.
class frmCerca : public QWidget {
    Q_OBJECT

public:
    explicit frmCerca(frmStrutturaListini *pane, QWidget *parent = nullptr);

    // Texts, the keystroke filter, hand pointers and the window's icon.
    void Init();

    // Avvia: runs the search with the five fields.
    void search();
    // A double click on a result: the item's node is selected and its dialog opened, when
    // its list is open; otherwise nothing happens.
    void openRow(int row);

    QTableView *grdElementi() const { return m_grdElementi; }

    // The smallest the window may become.
    static constexpr QSize smallestSize{471, 384};

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void closeWindow();

    QPointer<frmStrutturaListini> m_pane;
    QLabel *m_lblTitoloSezione;
    QLabel *m_lblCodice;
    QLabel *m_lblDescrizione;
    QLabel *m_lblAliquotaIVA;
    QLabel *m_lblRicarico;
    QLabel *m_lblSconto;
    QLineEdit *m_txtVocCodice;
    QLineEdit *m_txtVocDescrizione;
    QLineEdit *m_txtVocAliquotaIVA;
    QLineEdit *m_txtVocRicaricoPercentuale;
    QLineEdit *m_txtVocScontoPercentuale;
    QPushButton *m_cmdAvvia;
    QPushButton *m_cmdChiudi;
    QPushButton *m_cmdStampa;
    QTableView *m_grdElementi;
    FoundItemsModel *m_results;
};

} // namespace brenzola
