#pragma once

#include "contacts/MailStore.h"
#include "ui/PickerDialog.h"

#include <QPointer>
#include <QSqlDatabase>

class QListWidget;

namespace brenzola {

class frmMailEditor;

// Ticks the recipients of a message among the contacts that have an e-mail address. The
// editor's hidden list comes in and goes back rebuilt from the ticks, top to bottom; closing
// without choosing leaves it as it was.
class frmSelezioneDestinatari : public PickerDialog {
    Q_OBJECT

public:
    explicit frmSelezioneDestinatari(QSqlDatabase db, QWidget *parent = nullptr);
    void Init(frmMailEditor *editor, QListWidget *list);

protected:
    void choose(QTreeWidgetItem *entry) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillList();
    // The hidden list made again from the ticked entries, and the editor's box with it.
    void takeTicks();

    QSqlDatabase m_db;
    QPointer<frmMailEditor> m_editor;
    QPointer<QListWidget> m_list;
    QList<mail::Recipient> m_contacts;
};

} // namespace brenzola
