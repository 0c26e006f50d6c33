#pragma once

#include "ui/PickerDialog.h"
#include "web/AgendaSites.h"

#include <QPointer>
#include <QSqlDatabase>

class QLineEdit;

namespace brenzola {

// Picks a web address of the internet agenda for the browser window: the chosen entry's
// address goes into the browser's address box.
class frmSelezioneSitoWeb : public PickerDialog {
    Q_OBJECT

public:
    explicit frmSelezioneSitoWeb(QSqlDatabase db, QWidget *parent = nullptr);
    void Init(QLineEdit *addressBox);

protected:
    void choose(QTreeWidgetItem *entry) override;

private:
    void FillList();

    QSqlDatabase m_db;
    QPointer<QLineEdit> m_addressBox;
    QList<agenda::Site> m_sites;
};

} // namespace brenzola
