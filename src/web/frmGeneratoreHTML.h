#pragma once

#include "web/CatalogueWriter.h"

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace brenzola {

// The two-page wizard that writes a price list's web catalogue: the pages' look on the
// first page, the footer and the destination folder on the second.
class frmGeneratoreHTML : public QDialog {
    Q_OBJECT

public:
    explicit frmGeneratoreHTML(QSqlDatabase db, QWidget *parent = nullptr);
    // The list's identifier as decimal text, as the tree hands it over.
    void Init(const QString &listId);

    int page() const { return m_page; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    catalogue::Theme theme() const;
    void showPage(int page);
    void refreshButtons();
    // The first page's required field; shows the message and gives false when it is empty.
    bool validate();
    void finish();
    void askToClose();

    QSqlDatabase m_db;
    qint64 m_listId = 0;
    int m_page = 0;
    QGroupBox *m_fraPagina0;
    QGroupBox *m_fraPagina1;
    QLineEdit *m_txtIntestazione;
    QPlainTextEdit *m_txtTestoSuperiore;
    QLineEdit *m_txtImmagine;
    QLineEdit *m_txtColoreSfondo;
    QLineEdit *m_txtColoreTesto;
    QCheckBox *m_chkInserisciLogo;
    QCheckBox *m_chkInserisciIntestazione;
    QComboBox *m_cboStile;
    QPlainTextEdit *m_txtPiede;
    QLineEdit *m_txtDestinazione;
    QCheckBox *m_chkPubblicaSulWeb;
    QPushButton *m_cmdChiudi;
    QPushButton *m_cmdPrecedente;
    QPushButton *m_cmdSuccessivo;
    QPushButton *m_cmdFine;
    QColor m_background = Qt::white;
    QColor m_text = Qt::black;
};

} // namespace brenzola
