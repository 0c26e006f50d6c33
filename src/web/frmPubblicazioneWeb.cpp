/*
 * Drives an ftp::Publisher from a modal window and keeps every server exchange off the GUI thread.
 * Each action (connect, disconnect, up, down, send) becomes a step handed to runStep. runStep
 * marks the window busy and queues the step on m_worker, an object that lives in m_thread. The
 * step runs there, copies the publisher's state into a Snapshot and queues showSnapshot back,
 * which clears the busy state and refreshes the widgets; only one step runs at a time. Init must
 * be called before any step because it creates the publisher; stopWorker, run by done and by the
 * destructor, ends the thread.
 */
#include "web/frmPubblicazioneWeb.h"

#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "ui/Helpers.h"
#include "ui/Pictures.h"
#include "ui/Services.h"
#include "ui/KeyFilter.h"
#include "ui/WindowPictures.h"
#include "web/FtpPublisher.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenzola {

namespace {

QString messageTitle(const QString &text)
{
    return QStringLiteral("Brenzola [") + text + u']';
}

} // namespace

// What a step leaves behind, carried from the FTP thread to the window.
struct frmPubblicazioneWeb::Snapshot {
    // The step's own result; after a send it decides whether the success message appears.
    bool ok = false;
    bool connected = false;
    QString relativeFolder;
    QStringList folders;
    QStringList files;
    ftp::Refusal refusal = ftp::Refusal::None; // why the server was not trusted, if it was not
    // Filled, like refusal, only when the step failed and left no connection.
    QString fingerprint;
};

frmPubblicazioneWeb::frmPubblicazioneWeb(QWidget *parent)
    : QDialog(parent)
    , m_txtServer(new QLineEdit(this))
    , m_txtUtente(new QLineEdit(this))
    , m_txtPassword(new QLineEdit(this))
    , m_lvwHost(new QListWidget(this))
    , m_txtCD(new QLineEdit(this))
    , m_cmdSali(new QPushButton(this))
    , m_cmdConnetti(new QPushButton(this))
    , m_cmdDisconnetti(new QPushButton(this))
    , m_cmdInterrompi(new QPushButton(this))
    , m_cmdInvia(new QPushButton(this))
    , m_cmdChiudi(new QPushButton(this))
    , m_lstLOG(new QListWidget(this))
    , m_pbrUpload(new QProgressBar(this))
    , m_lblServer(new QLabel(this))
    , m_lblUtente(new QLabel(this))
    , m_lblPassword(new QLabel(this))
    , m_chkSoloModifiche(new QCheckBox(this))
{
    setObjectName(QStringLiteral("frmPubblicazioneWeb"));
    setModal(true);
    setProperty(help::property, help::webPublishing);
    const struct {
        QWidget *widget;
        const char *name;
    } names[] = {{m_txtServer, "txtServer"},       {m_txtUtente, "txtUtente"},     {m_txtPassword, "txtPassword"},
                 {m_lvwHost, "lvwHost"},           {m_txtCD, "txtCD"},             {m_cmdSali, "cmdSali"},
                 {m_cmdConnetti, "cmdConnetti"},   {m_cmdDisconnetti, "cmdDisconnetti"},
                 {m_cmdInterrompi, "cmdInterrompi"}, {m_cmdInvia, "cmdInvia"},     {m_cmdChiudi, "cmdChiudi"},
                 {m_lstLOG, "lstLOG"},             {m_pbrUpload, "pbrUpload"},     {m_lblServer, "lblServer"},
                 {m_lblUtente, "lblUtente"},       {m_lblPassword, "lblPassword"},
                 {m_chkSoloModifiche, "chkSoloModifiche"}};
    for (const auto &n : names)
        n.widget->setObjectName(QString::fromLatin1(n.name));

    m_txtServer->setMaxLength(255);
    m_txtUtente->setMaxLength(50);
    m_txtPassword->setMaxLength(50);
    // Password characters are hidden; the stylesheet picks the mask character by its code point,
    // 42.
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    m_txtCD->setReadOnly(true);
    m_cmdSali->setIcon(pictures::icon(136));
    // The progress bar appears only while a send runs: send shows it and showSnapshot hides it
    // again.
    m_pbrUpload->setVisible(false);
    m_pbrUpload->setTextVisible(false);

    auto *picture = new QLabel(this);
    picture->setPixmap(cLoadResPicture::LoadResPicture(504, PictureKind::Gif));
    picture->setAlignment(Qt::AlignTop);

    auto *account = new QGroupBox(this);
    account->setObjectName(QStringLiteral("fraAccount"));
    auto *fields = new QGridLayout(account);
    fields->addWidget(m_lblServer, 0, 0);
    fields->addWidget(m_txtServer, 0, 1);
    fields->addWidget(m_lblUtente, 1, 0);
    fields->addWidget(m_txtUtente, 1, 1);
    fields->addWidget(m_lblPassword, 2, 0);
    fields->addWidget(m_txtPassword, 2, 1);

    auto *remote = new QLabel(this);
    remote->setObjectName(QStringLiteral("lblSezione1"));
    auto *place = new QHBoxLayout;
    place->addWidget(m_txtCD);
    place->addWidget(m_cmdSali);

    auto *right = new QVBoxLayout;
    right->addWidget(account);
    right->addWidget(remote);
    right->addWidget(m_lvwHost, 2);
    right->addLayout(place);
    right->addWidget(m_chkSoloModifiche);
    right->addWidget(m_lstLOG, 1);
    right->addWidget(m_pbrUpload);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {m_cmdConnetti, m_cmdDisconnetti, m_cmdInterrompi, m_cmdInvia, m_cmdChiudi})
        buttons->addWidget(button);

    auto *body = new QHBoxLayout;
    body->addWidget(picture);
    body->addLayout(right, 1);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(body);
    outer->addLayout(buttons);
    resize(560, 560);

    connect(m_cmdConnetti, &QPushButton::clicked, this, &frmPubblicazioneWeb::connectToServer);
    connect(m_cmdDisconnetti, &QPushButton::clicked, this, &frmPubblicazioneWeb::disconnectFromServer);
    connect(m_cmdSali, &QPushButton::clicked, this, &frmPubblicazioneWeb::goUp);
    connect(m_lvwHost, &QListWidget::itemDoubleClicked, this, &frmPubblicazioneWeb::goDown);
    connect(m_cmdInvia, &QPushButton::clicked, this, &frmPubblicazioneWeb::send);
    // Interrupt only raises m_interrupted, which send passes to Publisher::send by address. The
    // button then stays disabled until the next send clears the flag.
    connect(m_cmdInterrompi, &QPushButton::clicked, this, [this] {
        m_interrupted = true;
        m_cmdInterrompi->setEnabled(false);
    });
    connect(m_cmdChiudi, &QPushButton::clicked, this, &QDialog::reject);

    // The worker has no parent, as moveToThread requires. It only gives queued steps a thread to
    // run on and is deleted in stopWorker.
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    // The thread starts now, so its event loop can take steps as soon as Init has made the
    // publisher.
    m_thread.start();
}

frmPubblicazioneWeb::~frmPubblicazioneWeb()
{
    stopWorker();
}

void frmPubblicazioneWeb::stopWorker()
{
    // Once the thread has stopped there is nothing left to do, so done followed by the destructor
    // stops it only once.
    if (!m_thread.isRunning())
        return;
    // A step still waiting for the server ends at its next progress report.
    if (m_publisher)
        m_publisher->abort();
    // quit lets the running step finish and then ends the event loop; wait blocks until then, and
    // only after that is the worker deleted.
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
    m_worker = nullptr;
    // While the window is still busy, this balances the setOverrideCursor call made by runStep.
    if (m_busy) {
        m_busy = false;
        QApplication::restoreOverrideCursor();
    }
}

void frmPubblicazioneWeb::done(int result)
{
    stopWorker();
    QDialog::done(result);
}

void frmPubblicazioneWeb::Init(const QString &folder, const QString &listTitle)
{
    m_folder = folder;
    m_listTitle = listTitle;
    // Log lines and progress come from the FTP thread; they are shown in the order written.
    m_publisher = std::make_unique<ftp::Publisher>([this](const QString &line) {
        QMetaObject::invokeMethod(this, [this, line] { addLogLine(line); }, Qt::QueuedConnection);
    });
    KeyFilter::install(this);
    setWindowTitle(uiText({"FINESTRA PUBBLICAZIONE WEB", "Titolo"}) + QStringLiteral(" [") + listTitle + u']');
    // Both lookups rely on object names set in the constructor, so their results are not checked.
    findChild<QGroupBox *>(QStringLiteral("fraAccount"))->setTitle(uiText({"FINESTRA PUBBLICAZIONE WEB", "Frame"}));
    m_lblServer->setText(uiText({"FINESTRA PUBBLICAZIONE WEB", "Server"}));
    m_lblUtente->setText(uiText({"FINESTRA PUBBLICAZIONE WEB", "Utente"}));
    m_lblPassword->setText(uiText({"FINESTRA PUBBLICAZIONE WEB", "Password"}));
    findChild<QLabel *>(QStringLiteral("lblSezione1"))->setText(uiText({"FINESTRA PUBBLICAZIONE WEB", "Sezione 1"}));
    m_cmdSali->setToolTip(uiText({"FINESTRA PUBBLICAZIONE WEB", "Livello Superiore"}));
    m_cmdConnetti->setText(uiText({"PULSANTI", "Connetti"}));
    m_cmdDisconnetti->setText(uiText({"PULSANTI", "Disconnetti"}));
    m_cmdInterrompi->setText(uiText({"PULSANTI", "Interrompi"}));
    m_cmdInvia->setText(uiText({"PULSANTI", "Invia"}));
    m_cmdChiudi->setText(uiText({"PULSANTI", "Chiudi"}));
    m_chkSoloModifiche->setText(uiText({"PUBBLICAZIONE SICURA", "Solo Modifiche"}));
    SetHandPointers(this, true);
    // The window starts disconnected and idle: the account fields, Connect, the check box and the
    // list are usable.
    refreshStates();
}

void frmPubblicazioneWeb::refreshStates()
{
    // The account fields and Connect work only while disconnected, and Disconnect and Send only
    // while connected. While a step runs, everything except Interrupt and Close waits. Up also
    // needs a current folder name.
    const bool idle = !m_busy;
    for (QLineEdit *box : {m_txtServer, m_txtUtente, m_txtPassword})
        box->setEnabled(!m_connected && idle);
    m_cmdSali->setEnabled(m_connected && idle && !m_txtCD->text().isEmpty());
    m_cmdConnetti->setEnabled(!m_connected && idle);
    m_cmdDisconnetti->setEnabled(m_connected && idle);
    m_cmdInvia->setEnabled(m_connected && idle);
    m_chkSoloModifiche->setEnabled(idle);
    m_lvwHost->setEnabled(idle);
    // Only a send can be interrupted, and only once.
    m_cmdInterrompi->setEnabled(m_sending && !m_interrupted);
}

void frmPubblicazioneWeb::addLogLine(const QString &line)
{
    m_lstLOG->addItem(line);
    m_lstLOG->scrollToBottom();
}

void frmPubblicazioneWeb::runStep(std::function<bool(ftp::Publisher &)> step, bool sending)
{
    // A request is dropped while another step runs, before Init has made the publisher, or after
    // stopWorker has removed the worker.
    if (m_busy || !m_worker || !m_publisher)
        return;
    m_busy = true;
    // m_sending enables Interrupt and tells showSnapshot to hide the progress bar afterwards.
    m_sending = sending;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    refreshStates();
    // A raw pointer is captured because the publisher stays owned by the window.
    ftp::Publisher *publisher = m_publisher.get();
    QMetaObject::invokeMethod(
        m_worker,
        [this, publisher, step = std::move(step)] {
            // On the FTP thread: the step runs, then the publisher's state is copied, so the
            // window reads nothing from the publisher itself.
            Snapshot state;
            state.ok = step(*publisher);
            state.connected = publisher->connected();
            state.relativeFolder = publisher->relativeFolder();
            state.folders = publisher->folders();
            state.files = publisher->files();
            // A refusal is looked for only when the step failed without a connection; otherwise
            // refusal stays None.
            if (!state.ok && !state.connected) {
                state.refusal = publisher->failure().refusal;
                state.fingerprint = publisher->failure().fingerprint;
            }
            // The Snapshot is captured by value and shown on the window's thread.
            QMetaObject::invokeMethod(this, [this, state] { showSnapshot(state); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void frmPubblicazioneWeb::showSnapshot(const Snapshot &state)
{
    // Read before m_sending is cleared, because hiding the progress bar and showing the success
    // message depend on it.
    const bool wasSending = m_sending;
    m_busy = false;
    m_sending = false;
    QApplication::restoreOverrideCursor();
    m_connected = state.connected;
    m_txtCD->setText(state.relativeFolder);
    m_lvwHost->clear();
    // Folders are listed before files, each group in the order the publisher gave.
    for (const QString &name : state.folders)
        new QListWidgetItem(pictures::treeImage(QStringLiteral("Cartella Chiusa")), name, m_lvwHost);
    for (const QString &name : state.files)
        new QListWidgetItem(pictures::treeImage(QStringLiteral("Elemento")), name, m_lvwHost);
    if (wasSending) {
        m_pbrUpload->setValue(0);
        m_pbrUpload->setVisible(false);
    }
    refreshStates();
    // Emitted after the widgets are updated and before any message box, so a listener sees the
    // finished state without waiting for the user.
    emit stepFinished();
    if (wasSending && state.ok)
        services::messages().show({messageTitle(StripAmpersand(uiText({"PULSANTI", "Invia"}))),
                                   uiText({"MESSAGGI", "Eseguito"}), MessageIcon::Information, MessageButtons::Ok});
    // A host key never met may be the server's own: the user who knows its fingerprint may
    // accept it, once. A changed key is never offered: it is the sign of another server.
    if (state.refusal == ftp::Refusal::UnknownHostKey && !state.fingerprint.isEmpty()
        && services::messages().confirm(messageTitle(m_lblServer->text()),
                                        uiText({"PUBBLICAZIONE SICURA", "Accetta Chiave"})
                                            .arg(m_txtServer->text(), state.fingerprint)))
        connectWith(state.fingerprint);
}

void frmPubblicazioneWeb::connectToServer()
{
    const std::pair<QLineEdit *, QLabel *> required[] = {
        {m_txtServer, m_lblServer}, {m_txtUtente, m_lblUtente}, {m_txtPassword, m_lblPassword}};
    // The first empty field, checked in the order server, user, password, gets the message and the
    // focus; e.g. if only the password is empty, the check stops there.
    for (const auto &[box, label] : required) {
        if (box->text().isEmpty()) {
            services::messages().error(messageTitle(label->text()), uiText({"ERRORI", "Campo Omesso"}));
            box->setFocus();
            return;
        }
    }
    // The log is cleared only for a fresh connection; a reconnect with an accepted host key keeps
    // the earlier lines.
    m_lstLOG->clear();
    connectWith(QString());
}

void frmPubblicazioneWeb::connectWith(const QString &acceptedHostKey)
{
    m_txtCD->clear();
    ftp::Security security;
    // The CA file is read from the settings on each connection.
    security.caFile = settings::read(*settings::openStore(), Setting::PublishingCaFile);
    security.acceptedHostKey = acceptedHostKey;
    // The field values are copied into the step, so the FTP thread reads no widget.
    runStep([server = m_txtServer->text(), user = m_txtUtente->text(), password = m_txtPassword->text(),
             security](ftp::Publisher &publisher) { return publisher.connectTo(server, user, password, security); });
}

void frmPubblicazioneWeb::disconnectFromServer()
{
    runStep([](ftp::Publisher &publisher) {
        publisher.disconnect();
        return true;
    });
}

void frmPubblicazioneWeb::goUp()
{
    runStep([](ftp::Publisher &publisher) {
        publisher.goUp();
        return true;
    });
}

void frmPubblicazioneWeb::goDown(QListWidgetItem *entry)
{
    // A name containing a dot counts as a file and is not entered: e.g. "index.html" is skipped,
    // and so is any folder whose name has a dot.
    if (!entry || entry->text().contains(u'.'))
        return;
    runStep([name = entry->text()](ftp::Publisher &publisher) {
        publisher.goDown(name);
        return true;
    });
}

void frmPubblicazioneWeb::send()
{
    if (!services::messages().confirm(messageTitle(StripAmpersand(uiText({"PULSANTI", "Invia"}))),
                                      uiText({"MESSAGGI", "Conferma"})))
        return;
    m_interrupted = false;
    // The range comes from the local file count, at least 1: an empty folder gives 0..1 rather
    // than 0..0, which would show a busy bar.
    m_pbrUpload->setRange(0, std::max<int>(1, static_cast<int>(ftp::Publisher::localFiles(m_folder).size())));
    m_pbrUpload->setValue(0);
    m_pbrUpload->setVisible(true);
    runStep(
        [this, folder = m_folder, changedOnly = m_chkSoloModifiche->isChecked()](ftp::Publisher &publisher) {
            return publisher.send(
                folder,
                [this](int sent, int total) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, sent, total] {
                            m_pbrUpload->setRange(0, std::max(1, total));
                            m_pbrUpload->setValue(sent);
                        },
                        Qt::QueuedConnection);
                },
                &m_interrupted, changedOnly);
        },
        true);
}

void frmPubblicazioneWeb::keyPressEvent(QKeyEvent *event)
{
    // F1 opens the publishing help page and is not passed on; other keys go to QDialog.
    if (event->key() == Qt::Key_F1) {
        OpenHelpPage(programFolder(), help::webPublishing);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace brenzola
