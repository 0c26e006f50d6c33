#include "contacts/frmSelezioneDestinatari.h"

#include "contacts/frmMailEditor.h"
#include "core/CurrentUser.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "ui/Pictures.h"
#include "ui/WindowHelpers.h"

#include <QAction>
#include <QListWidget>
#include <QMouseEvent>
#include <QTreeWidget>

namespace brenzola {

namespace {

constexpr int keyRole = Qt::UserRole;

} // namespace

frmSelezioneDestinatari::frmSelezioneDestinatari(QSqlDatabase db, QWidget *parent)
    : PickerDialog(QStringLiteral("frmSelezioneDestinatari"), help::recipientPicker,
                   {uiText({"FINESTRE POSTA E RUBRICA", "Colonna Denominazione"}),
                    uiText({"FINESTRE POSTA E RUBRICA", "Colonna Indirizzo Posta"})},
                   parent)
    , m_db(std::move(db))
{
    // The ticks are the choice, not the highlighted entry the other pickers take: the tool
    // must work with any entry highlighted, or none.
    QAction *select = tool(QStringLiteral("mnuSeleziona"));
    select->disconnect(this);
    connect(select, &QAction::triggered, this, [this] {
        if (!CurrentUser().bolScrittura)
            return;
        takeTicks();
        accept();
    });
}

void frmSelezioneDestinatari::Init(frmMailEditor *editor, QListWidget *list)
{
    m_editor = editor;
    m_list = list;
    setUpTexts({"FINESTRA SELEZIONA", "Destinatari"});
    FillList();
}

void frmSelezioneDestinatari::FillList()
{
    lvwSeleziona()->clear();
    m_contacts.clear();
    // A table that cannot be read lists nothing, like an empty one: there is nothing to pick.
    const Result<QList<mail::Recipient>> found = mail::contactsWithAddress(m_db);
    if (!found) {
        qWarning("frmSelezioneDestinatari: %s", qPrintable(found.error()));
        return;
    }
    m_contacts = found.value();
    const QIcon picture = pictures::treeImage(QStringLiteral("Cliente"));
    for (const mail::Recipient &contact : std::as_const(m_contacts)) {
        auto *entry = new QTreeWidgetItem(lvwSeleziona(), {contact.name, contact.address});
        entry->setIcon(0, picture);
        entry->setData(0, keyRole, mail::keyOf(contact.contactId));
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(0, ListHasItemData(contact.contactId, m_list) ? Qt::Checked : Qt::Unchecked);
    }
    listFilled();
}

void frmSelezioneDestinatari::takeTicks()
{
    if (!m_list)
        return;
    m_list->clear();
    for (int row = 0; row < lvwSeleziona()->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *entry = lvwSeleziona()->topLevelItem(row);
        if (entry->checkState(0) != Qt::Checked)
            continue;
        const std::optional<qint64> id = mail::idOfKey(entry->data(0, keyRole).toString());
        if (!id)
            continue;
        auto *item = new QListWidgetItem(entry->text(0) + QStringLiteral(" <") + entry->text(1) + u'>', m_list);
        item->setData(Qt::UserRole, *id);
        item->setData(frmMailEditor::addressRole, entry->text(1));
    }
    if (m_editor)
        m_editor->UpdateList(m_list);
}

void frmSelezioneDestinatari::choose(QTreeWidgetItem *)
{
    takeTicks();
}

// A double click ticks or unticks the entry, as a click on its box does: in a list of ticks
// it would be odd for it to close the picker with the entry left as it was.
bool frmSelezioneDestinatari::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lvwSeleziona()->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *click = static_cast<QMouseEvent *>(event);
        if (QTreeWidgetItem *entry = lvwSeleziona()->itemAt(click->position().toPoint()))
            entry->setCheckState(0, entry->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }
    return PickerDialog::eventFilter(watched, event);
}

} // namespace brenzola
