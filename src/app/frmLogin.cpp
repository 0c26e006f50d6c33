/*
 * Draws the skinned sign-in window and turns clicks on its label buttons and keys in its fields
 * into sign-in, cancel or help. The constructor places panels, labels and fields at fixed
 * coordinates and installs this dialog as event filter on both fields and the help label. Init
 * must follow: it sets the texts, icon and skin. eventFilter and keyPressEvent both lead to
 * signIn, which checks the typed name and password against the database. It then either sets
 * CurrentUser() and accepts, or clears it and reports the failure.
 */
#include "app/frmLogin.h"

#include "app/Login.h"
#include "core/CurrentUser.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/ProgramFolder.h"
#include "ui/Helpers.h"
#include "ui/KeyValidator.h"
#include "ui/Services.h"
#include "ui/KeyFilter.h"
#include "ui/WindowPictures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace brenzola {

namespace {

// The window has a fixed size, and the panels and controls below are placed relative to it.
constexpr int loginWidth = 360;
constexpr int loginHeight = 214;
// The longest name or password the two fields accept.
constexpr int fieldLength = 50;

} // namespace

frmLogin::frmLogin(QSqlDatabase db, QWidget *parent)
    : SkinnedDialog(parent)
    , m_db(std::move(db))
{
    setObjectName(QStringLiteral("frmLogin"));
    setProperty(help::property, help::login);
    setFixedSize(loginWidth, loginHeight);
    createFrame(QString());

    // Panels first, so that the controls stand above them.
    addPanel("shpBackground", QRect(5, 25, loginWidth - 10, loginHeight - 30));
    addPanel("shpTitoloSezione", QRect(15, 35, loginWidth - 30, 22));
    addPanel("shpLabel", QRect(15, 67, 90, 24));
    addPanel("shpLabel", QRect(15, 99, 90, 24));
    // The two button panels share their rectangles with the OK and Annulla labels made below,
    // which carry the text and take the clicks.
    addPanel("shpButton", QRect(loginWidth - 195, loginHeight - 52, 80, 26));
    addPanel("shpButton", QRect(loginWidth - 105, loginHeight - 52, 80, 26));

    m_lblTitoloSezione = addSectionHeading(QRect(22, 35, loginWidth - 44, 22));

    // The two field labels are the same in every language.
    m_lblUsername = new QLabel(uiText({"FINESTRA GESTIONE UTENTI", "Username"}), this);
    m_lblUsername->setObjectName(QStringLiteral("lblUsername"));
    m_lblUsername->setGeometry(22, 67, 80, 24);
    m_lblPassword = new QLabel(uiText({"FINESTRA GESTIONE UTENTI", "Password"}), this);
    m_lblPassword->setObjectName(QStringLiteral("lblPassword"));
    m_lblPassword->setGeometry(22, 99, 80, 24);

    m_txtUsername = new QLineEdit(this);
    m_txtUsername->setObjectName(QStringLiteral("txtUsername"));
    m_txtUsername->setGeometry(115, 67, loginWidth - 130, 24);
    m_txtPassword = new QLineEdit(this);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setGeometry(115, 99, loginWidth - 130, 24);
    m_txtPassword->setEchoMode(QLineEdit::Password);
    // Both fields get the lowercase key tag and this dialog as event filter. That filter is how
    // eventFilter sees their focus changes and their Return, Enter and Esc presses.
    for (QLineEdit *field : {m_txtUsername, m_txtPassword}) {
        field->setMaxLength(fieldLength);
        field->setProperty(cKeyValidator::tagProperty, keytag::LCase.toString());
        field->setFrame(false);
        field->installEventFilter(this);
    }

    m_lblBtnOK = addButtonLabel("lblBtnOK", QRect(loginWidth - 195, loginHeight - 52, 80, 26));
    m_lblBtnAnnulla = addButtonLabel("lblBtnAnnulla", QRect(loginWidth - 105, loginHeight - 52, 80, 26));

    m_lblAiuto = new QLabel(this);
    m_lblAiuto->setObjectName(QStringLiteral("lblAiuto"));
    m_lblAiuto->setProperty("customPointer", true);
    // The filter lets a left click on the help label open the help page, because a QLabel has no
    // click signal of its own.
    m_lblAiuto->installEventFilter(this);
    QPalette link = m_lblAiuto->palette();
    link.setColor(QPalette::WindowText, Qt::white);
    m_lblAiuto->setPalette(link);
}

void frmLogin::Init()
{
    KeyFilter::install(this);
    titleLabel()->setText(uiText({"FINESTRA LOGIN", "Titolo"}));
    setWindowTitle(uiText({"FINESTRA LOGIN", "Titolo"}));
    m_lblTitoloSezione->setText(uiText({"FINESTRA GESTIONE UTENTI", "Accesso"}));
    m_lblBtnOK->setText(uiText({"PULSANTI", "OK"}));
    m_lblBtnAnnulla->setText(uiText({"PULSANTI", "Annulla"}));
    m_lblAiuto->setText(uiText({"PULSANTI", "Aiuto"}));
    // adjustSize fits the label to the text just set, whose length depends on the language.
    m_lblAiuto->adjustSize();
    SetHandPointers(this, false);
    setIconPicture(134);
    DrawSkin();
    // Pending events are processed so the drawn skin appears before the focus moves to the name
    // field.
    QApplication::processEvents();
    m_txtUsername->setFocus();
}

void frmLogin::signIn()
{
    const LoginOutcome outcome = checkLogin(m_db, m_txtUsername->text(), m_txtPassword->text());
    switch (outcome.kind) {
    case LoginOutcome::Kind::Accepted:
        // In this window, CurrentUser() receives a user only here. The other two branches reset it
        // to an empty record, so a failed attempt never leaves an earlier user in place.
        CurrentUser() = outcome.user;
        accept();
        return;
    case LoginOutcome::Kind::DatabaseError:
        CurrentUser() = CurrentUserRecord();
        // The database's own error text is inserted into the message through arg.
        services::messages().error(uiText({"FINESTRA LOGIN", "Titolo"}),
                                   uiText({"MESSAGGI DEL DATABASE", "Utenti Illeggibili"})
                                       .arg(outcome.databaseError));
        return;
    case LoginOutcome::Kind::Refused:
        // The typed texts stay, so that a slip can be mended rather than retyped.
        CurrentUser() = CurrentUserRecord();
        services::messages().error(uiText({"FINESTRA LOGIN", "Titolo"}), uiText({"ERRORI", "Login"}));
        return;
    }
}

bool frmLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_lblBtnOK) {
            signIn();
            return true;
        }
        if (watched == m_lblBtnAnnulla) {
            reject();
            return true;
        }
        if (watched == m_lblAiuto) {
            OpenHelpPage(programFolder(), help::login);
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn && (watched == m_txtUsername || watched == m_txtPassword)) {
        auto *field = static_cast<QLineEdit *>(watched);
        // After the focus change has settled, or the click that gave the focus deselects again.
        QTimer::singleShot(0, field, &QLineEdit::selectAll);
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return, Enter and Esc in a field go straight to keyPressEvent and are marked handled.
        // The line edit never acts on them itself, so the Shift check there decides what happens.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
            keyPressEvent(key);
            return true;
        }
    }
    return SkinnedDialog::eventFilter(watched, event);
}

void frmLogin::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter alone does nothing: only Shift+Enter signs in.
        if (event->modifiers() & Qt::ShiftModifier)
            signIn();
        // The key is consumed with or without Shift, so a plain Enter never reaches the base
        // dialog's own handling.
        event->accept();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_F1:
        OpenHelpPage(programFolder(), help::login);
        return;
    default:
        SkinnedDialog::keyPressEvent(event);
    }
}

} // namespace brenzola
