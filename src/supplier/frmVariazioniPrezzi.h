#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;

namespace brenzola {

// The items of a list whose price changed since a day: written to a spreadsheet file, as
// --price-changes writes it, or shown in the print preview.
class frmVariazioniPrezzi : public QDialog {
    Q_OBJECT

public:
    explicit frmVariazioniPrezzi(QSqlDatabase db, QWidget *parent = nullptr);

    // Fills the choice of lists, the one of preferredListId (the tree's) chosen when it is there.
    void Init(qint64 preferredListId = 0);

private:
    qint64 chosenList() const;
    QDate chosenDay() const;
    void exportFile();
    void preview();

    QSqlDatabase m_db;
    QComboBox *m_cboListino;
    QCheckBox *m_chkDal;
    QDateEdit *m_dtpDal;
    QPushButton *m_cmdEsporta;
    QPushButton *m_cmdAnteprima;
    QPushButton *m_cmdChiudi;
};

} // namespace brenzola
