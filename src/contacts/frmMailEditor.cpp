/*
 * Edits the stored e-mail messages of tblMail one at a time and sends the one on screen.
 * Recipients live in three hidden lists: OpenRecord fills them from storage, the recipient picker
 * fills them from the address book, and UpdateList mirrors a list into its text box. save writes
 * the message with the contact ids of the "A" list. send asks for confirmation, sets m_sending and
 * a busy pointer, and hands the stored id to the window's SmtpSession. sendingEnded undoes both
 * when the session's finished signal arrives. memberStates reads m_sending to lock the tools
 * during a sending.
 */
#include "contacts/frmMailEditor.h"

#include "contacts/MailAddress.h"
#include "contacts/MailSending.h"
#include "contacts/MailSettings.h"
#include "contacts/MailStore.h"
#include "contacts/frmSelezioneDestinatari.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/Settings.h"
#include "ui/KeyValidator.h"
#include "ui/Pictures.h"
#include "ui/WindowHelpers.h"
#include "ui/WindowPictures.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace brenzola {

namespace {

constexpr int logLines = 6;

QString setting(Setting which)
{
    // Each call opens its own settings store and reads one value from it.
    return settings::read(*settings::openStore(), which);
}

} // namespace

frmMailEditor::frmMailEditor(QSqlDatabase db, QWidget *parent)
    : RecordEditor(std::move(db), parent)
    , m_session(new mail::SmtpSession(this))
{
    setObjectName(QStringLiteral("frmMailEditor"));
    setMinimumSize(smallestSize);

    m_id = makeField("txtID", 10, keytag::Serial);
    m_da = makeNameField("txtDa", 50);
    m_email = makeField("txtEMail", 255, keytag::Http);
    // The recipient boxes hold whole joined lists of entries, hence the 32767-character limit.
    m_a = makeField("txtA", 32767);
    m_cc = makeField("txtCC", 32767);
    m_bc = makeField("txtBC", 32767);
    m_oggetto = makeField("txtOggetto", 100);
    // A path may hold any character; it is only ever chosen through the file dialog.
    m_allegati = makeField("txtAllegati", 255, u"Path");
    m_corpo = new QPlainTextEdit(this);
    m_corpo->setObjectName(QStringLiteral("txtCorpo"));
    m_corpo->setTabChangesFocus(true);
    // The sender's address and the "A" box are never typed into. The address comes from the
    // settings, and "A" comes only from the recipient list through OpenRecord or UpdateList.
    for (QLineEdit *shown : {m_email, m_a})
        shown->setReadOnly(true);
    // Kept but never shown: the identifier, and the copy boxes, whose recipients are read
    // with the message but neither sent nor stored.
    for (QLineEdit *hidden : {m_id, m_cc, m_bc}) {
        hidden->setReadOnly(true);
        hidden->hide();
    }

    const auto makeList = [this](const char *name) {
        auto *list = new QListWidget(this);
        list->setObjectName(QString::fromLatin1(name));
        list->hide();
        return list;
    };
    m_mailTo = makeList("lstMailTo");
    m_ccList = makeList("lstCC");
    m_bcList = makeList("lstBC");
    m_log = new QListWidget(this);
    m_log->setObjectName(QStringLiteral("lstLOG"));
    // The log is sized to logLines text lines plus 8 pixels of frame: with a 15-pixel line it is 6
    // × 15 + 8 = 98 pixels high.
    m_log->setFixedHeight(fontMetrics().height() * logLines + 8);

    QLabel *lblDa = makeLabel("lblDa");
    QLabel *lblOggetto = makeLabel("lblOggetto");
    m_linkA = makeLabel("lblLinkA");
    m_linkAllegati = makeLabel("lblLinkAllegati");
    // Both captions act as buttons. Their presses are caught by this window's eventFilter and
    // never reach the label.
    for (QLabel *link : {m_linkA, m_linkAllegati}) {
        showAsLink(link);
        link->setProperty("customPointer", true);
        link->installEventFilter(this);
    }

    auto *form = new QWidget(this);
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->addWidget(lblDa, 0, 0);
    grid->addWidget(m_da, 0, 1);
    grid->addWidget(m_email, 0, 2);
    grid->addWidget(m_linkA, 1, 0);
    grid->addWidget(m_a, 1, 1, 1, 2);
    grid->addWidget(lblOggetto, 2, 0);
    grid->addWidget(m_oggetto, 2, 1, 1, 2);
    grid->addWidget(m_linkAllegati, 3, 0);
    grid->addWidget(m_allegati, 3, 1, 1, 2);
    grid->addWidget(m_corpo, 4, 0, 1, 3);
    grid->addWidget(m_log, 5, 0, 1, 3);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    Description d;
    d.query = {"tblMail", "IDMail", "", ""};
    d.title = {"FINESTRA MAILER", "Titolo"};
    d.tools = QStringList{QStringLiteral("mnuInvia"), QStringLiteral("mnuInterrompi")} + standardTools();
    // The recipient boxes are not bound to columns. Recipients are stored apart from the message,
    // by save through mail::saveMessage.
    d.fields = {{m_id, "IDMail", {}, {}, true, false},
                {m_da, "strDa"},
                {m_oggetto, "strOggetto"},
                {m_corpo, "strCorpo"},
                {m_allegati, "strAllegato", {}, {}, true, false}};
    d.presence = m_da;
    d.focus = m_corpo;
    // "A" is required even though it is not a column, so a message cannot be saved with no main
    // recipient shown.
    d.required = {{m_da, {"FINESTRA MAILER", "Da"}}, {m_a, {"FINESTRA MAILER", "A"}}, {m_oggetto, {"FINESTRA MAILER", "Oggetto"}}};
    d.labels = {{lblDa, {"FINESTRA MAILER", "Da"}},
                {m_linkA, {"FINESTRA MAILER", "A"}},
                {lblOggetto, {"FINESTRA MAILER", "Oggetto"}},
                {m_linkAllegati, {"FINESTRA MAILER", "Allegato"}}};
    d.report = QStringLiteral("rptMail.rpt");
    d.helpPage = help::mailEditor;
    setUp(std::move(d), form);

    // Without a grid the body and the log take the height the grid would.
    if (auto *column = qobject_cast<QBoxLayout *>(layout())) {
        const int last = column->count() - 1;
        // Only a trailing spacer is removed. takeAt hands the item back to the caller, so it is
        // deleted here.
        if (last >= 0 && column->itemAt(last)->spacerItem())
            delete column->takeAt(last);
        column->setStretchFactor(form, 1);
    }

    // Each line the session reports is appended to the log, which is kept scrolled to its newest
    // line.
    connect(m_session, &mail::SmtpSession::logLine, this, [this](const QString &line) {
        m_log->addItem(line);
        m_log->scrollToBottom();
    });
    connect(m_session, &mail::SmtpSession::finished, this, &frmMailEditor::sendingEnded);
}

frmMailEditor::~frmMailEditor()
{
    // The session goes with the window's children, after this window has stopped being one:
    // nothing it says on its way out may reach the window.
    disconnect(m_session, nullptr, this, nullptr);
    // An idle session is left alone; only a running one is aborted.
    if (m_session->running())
        m_session->abort();
}

void frmMailEditor::Init()
{
    // The base Init runs first, and the two extra tools get their captions and icons after it.
    RecordEditor::Init();
    setToolCaption(QStringLiteral("mnuInvia"), uiText({"FINESTRA MAILER", "Invia"}), pictures::icon(131));
    setToolCaption(QStringLiteral("mnuInterrompi"), uiText({"CATALOGO E POSTA", "Interrompi"}), pictures::icon(303));
    // The address every message goes out from.
    m_email->setText(setting(Setting::EmailAddress));
}

void frmMailEditor::fieldsShown()
{
    // A message being changed keeps the recipients chosen for it until it is saved or
    // cancelled.
    if (editMode() != Changing)
        OpenRecord();
}

void frmMailEditor::OpenRecord()
{
    // Both the lists and the boxes are emptied before anything is loaded. A record with no
    // recipients, or none stored yet, therefore shows none from the previous one.
    for (QListWidget *list : {m_mailTo, m_ccList, m_bcList})
        list->clear();
    for (QLineEdit *box : {m_a, m_cc, m_bc})
        box->clear();
    // toLongLong gives 0 for an empty or non-numeric identifier, as on a new message, so nothing
    // is looked up.
    const qint64 id = m_id->text().toLongLong();
    if (id == 0)
        return;
    const Result<QList<mail::StoredRecipient>> found = mail::recipients(source().database(), id);
    // On a read error the message is shown and the recipients stay empty.
    if (!found) {
        services::messages().error(messageTitle(windowTitle()), found.error());
        return;
    }
    for (const mail::StoredRecipient &recipient : found.value()) {
        // Each stored recipient goes to the list of its kind. A kind matching none of the three
        // constants is skipped.
        QListWidget *list = recipient.kind == QLatin1String(mail::kindTo)          ? m_mailTo
                            : recipient.kind == QLatin1String(mail::kindCopy)      ? m_ccList
                            : recipient.kind == QLatin1String(mail::kindBlindCopy) ? m_bcList
                                                                                   : nullptr;
        if (!list)
            continue;
        // Entries carry the same data the picker writes: the contact id under Qt::UserRole and the
        // address under addressRole.
        auto *entry = new QListWidgetItem(recipient.contact.entryText(), list);
        entry->setData(Qt::UserRole, recipient.contact.contactId);
        entry->setData(addressRole, recipient.contact.address);
    }
    // Only the "A" list is shown, joined with "; ": two entries "X <x@a>" and "Y <y@b>" give "X
    // <x@a>; Y <y@b>".
    QStringList entries;
    for (int row = 0; row < m_mailTo->count(); ++row)
        entries.append(m_mailTo->item(row)->text());
    setTextOf(m_a, entries.join(QStringLiteral("; ")));
}

void frmMailEditor::UpdateList(QListWidget *list)
{
    if (!list)
        return;
    const QString name = list->objectName();
    // The box is picked by the list's object name. A list with any other name changes nothing.
    QLineEdit *box = name == QLatin1String("lstMailTo") ? m_a
                     : name == QLatin1String("lstCC")   ? m_cc
                     : name == QLatin1String("lstBC")   ? m_bc
                                                        : nullptr;
    if (!box)
        return;
    QString text;
    // Each entry is followed by ";" and separated from the next by a space: the same two entries
    // give "X <x@a>; Y <y@b>;".
    for (int row = 0; row < list->count(); ++row) {
        if (!text.isEmpty())
            text += u' ';
        text += list->item(row)->text() + u';';
    }
    setTextOf(box, text);
}

void frmMailEditor::presetNewRecord()
{
    const auto store = settings::openStore();
    // A new message starts with the sender's name and address from the settings.
    m_da->setText(settings::read(*store, Setting::EmailFrom));
    m_email->setText(settings::read(*store, Setting::EmailAddress));
}

// A recipient's address comes from the address book, which may hold one written before
// addresses were checked, or by another program: it is refused here, where the message is
// stored, as the address book refuses it where it is typed.
bool frmMailEditor::validate()
{
    // The required fields are checked by the base class first. Then every "A" address is checked,
    // stopping at the first invalid one.
    if (!RecordEditor::validate())
        return false;
    for (int row = 0; row < m_mailTo->count(); ++row) {
        const QString address = m_mailTo->item(row)->data(addressRole).toString();
        if (!mail::isValidAddress(address)) {
            services::messages().error(messageTitle(uiText({"FINESTRA MAILER", "A"})), mail::invalidAddressText(address));
            return false;
        }
    }
    return true;
}

RecordEditor::Saved frmMailEditor::save()
{
    mail::Message message;
    // Only a message being changed carries its id and the row as read. A new message is saved
    // without one.
    if (editMode() == Changing) {
        message.id = source().currentId();
        // A change with no current record is refused with the "nothing to save" text.
        if (!message.id)
            return Status::failure(uiText({"FINESTRE POSTA E RUBRICA", "Nessun Record Da Salvare"}));
        message.asRead = source().row(source().current());
    }
    message.from = m_da->text();
    message.subject = m_oggetto->text();
    message.body = m_corpo->toPlainText();
    message.attachment = m_allegati->text();
    // Only the "A" list's contact ids are saved, not the addresses shown in the box.
    QList<qint64> to;
    for (int row = 0; row < m_mailTo->count(); ++row)
        to.append(m_mailTo->item(row)->data(Qt::UserRole).toLongLong());
    const Result<qint64> saved = mail::saveMessage(source().database(), message, to);
    if (!saved)
        return saved.status();
    // On success the saved message's id is returned.
    return std::optional<qint64>(saved.value());
}

Status frmMailEditor::remove()
{
    // A negative current row means no record is selected, so there is nothing to delete.
    if (source().current() < 0)
        return Status::failure(uiText({"FINESTRE POSTA E RUBRICA", "Nessun Record Da Eliminare"}));
    return mail::deleteMessage(source().database(), source().row(source().current()));
}

void frmMailEditor::runMemberTool(const QString &key)
{
    if (key == QLatin1String("mnuInvia"))
        send();
    else if (key == QLatin1String("mnuInterrompi") && m_sending)
        m_session->abort();
}

void frmMailEditor::memberStates()
{
    const bool browsing = editMode() == Browsing;
    // Invia is offered only while browsing a present record. The two links work only while
    // editing.
    if (QAction *invia = tool(QStringLiteral("mnuInvia")))
        invia->setEnabled(browsing && recordPresent());
    m_linkA->setEnabled(!browsing);
    m_linkAllegati->setEnabled(!browsing);
    // During a sending every tool except close is disabled. Interrompi is set after this loop, so
    // it ends up enabled exactly while sending.
    if (m_sending) {
        for (const QString &key : description().tools) {
            if (key != QLatin1String("mnuChiudi"))
                tool(key)->setEnabled(false);
        }
    }
    if (QAction *interrompi = tool(QStringLiteral("mnuInterrompi")))
        interrompi->setEnabled(m_sending);
}

mail::Account frmMailEditor::account() const
{
    mail::Account account = mail::accountFromSettings(*settings::openStore());
    if (m_serverOverride)
        account.server = *m_serverOverride;
    return account;
}

// What goes out is the message as stored, read the same way the command line reads it: the
// tool is offered only while browsing, so that is the message on screen.
void frmMailEditor::send()
{
    const std::optional<qint64> id = source().currentId();
    // Without a current record, or with a sending already running, the call does nothing.
    if (!id || m_sending)
        return;
    const Message question{messageTitle(StripAmpersand(uiText({"FINESTRA MAILER", "Invia"}))), uiText({"MESSAGGI", "Conferma"}),
                           MessageIcon::Warning, MessageButtons::YesNo};
    if (services::messages().show(question) != MessageAnswer::Yes)
        return;
    // The tools are locked and the busy pointer shown before the session is started.
    m_log->clear();
    m_busy = std::make_unique<BusyPointer>();
    m_sending = true;
    refreshStates();
    mail::sendStored(*m_session, source().database(), *id, account());
}

// The log tells the dialogue; a sending that did not reach everyone also says so in words, in
// a box nobody can overlook.
void frmMailEditor::sendingEnded(const mail::Report &report)
{
    // The busy pointer and the flag are cleared and the tools refreshed whatever the outcome.
    m_busy.reset();
    m_sending = false;
    refreshStates();
    // A full delivery, or a sending ended by closing the window, shows no box.
    if (m_closing || report.outcome == mail::Report::Outcome::Delivered)
        return;
    // A partial sending is shown as a warning; any other failure is shown as an error.
    const bool partial = report.outcome == mail::Report::Outcome::Partial;
    services::messages().show({messageTitle(StripAmpersand(uiText({"FINESTRA MAILER", "Invia"}))), mail::summary(report),
                               partial ? MessageIcon::Warning : MessageIcon::Error, MessageButtons::Ok});
}

void frmMailEditor::chooseRecipients(QListWidget *list)
{
    // The picker is modal. It is given this editor and the list, so on confirmation it rewrites
    // the list and calls UpdateList.
    frmSelezioneDestinatari picker(source().database(), this);
    picker.Init(this, list);
    picker.exec();
}

void frmMailEditor::chooseAttachment()
{
    const QString chosen = ChooseAnyFile(this);
    // A cancelled file dialog returns an empty path and leaves the attachment as it was.
    if (!chosen.isEmpty())
        setTextOf(m_allegati, chosen);
}

bool frmMailEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == m_linkA || watched == m_linkAllegati)) {
        auto *link = static_cast<QLabel *>(watched);
        // A disabled link swallows the press, so nothing opens while browsing.
        if (!link->isEnabled())
            return true;
        // The recipients link reacts to any button, the attachment link only to the left one. The
        // press is consumed either way.
        if (link == m_linkA)
            chooseRecipients(m_mailTo);
        else if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            chooseAttachment();
        return true;
    }
    return RecordEditor::eventFilter(watched, event);
}

void frmMailEditor::closeEvent(QCloseEvent *event)
{
    // The base class decides whether the window really closes; the session is stopped only if it
    // does.
    RecordEditor::closeEvent(event);
    // The session would go on talking to a window that is gone; the person closing it asked
    // for the end.
    if (event->isAccepted() && m_session->running()) {
        // m_closing is set only around the abort, so a finished signal delivered during it shows
        // no message box.
        m_closing = true;
        m_session->abort();
        m_closing = false;
    }
}

} // namespace brenzola
