/*
 * Collects a display name, a user name and a password typed twice, then asks
 * accounts::createFirstAdministrator to store the first administrator in the given database. Init
 * must run after construction to set the texts and clear the problem line. A refusal, whether from
 * the local check or from the accounts code, is written into the red problem label, and the dialog
 * stays open for another try. Only a successful creation accepts.
 */
#include "app/frmPrimoAvvio.h"

#include "core/Accounts.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "ui/KeyValidator.h"
#include "ui/KeyFilter.h"
#include "ui/WindowPictures.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenzola {

frmPrimoAvvio::frmPrimoAvvio(QSqlDatabase db, QWidget *parent)
    : QDialog(parent)
    , m_db(std::move(db))
    , m_lblSpiegazione(new QLabel(this))
    , m_txtDenominazione(new QLineEdit(this))
    , m_txtUsername(new QLineEdit(this))
    , m_txtPassword(new QLineEdit(this))
    , m_txtConferma(new QLineEdit(this))
    , m_lblProblema(new QLabel(this))
    , m_cmdCrea(new QPushButton(this))
    , m_cmdAnnulla(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmPrimoAvvio"));
    setModal(true);
    setProperty(help::property, help::firstStart);
    m_txtDenominazione->setObjectName(QStringLiteral("txtDenominazione"));
    m_txtUsername->setObjectName(QStringLiteral("txtUsername"));
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtConferma->setObjectName(QStringLiteral("txtConferma"));
    m_lblProblema->setObjectName(QStringLiteral("lblProblema"));
    m_cmdCrea->setObjectName(QStringLiteral("cmdCrea"));
    m_cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));

    // Field lengths come from the accounts limits, so the widgets cut input at the same length.
    // The password and its repetition share the user-name limit.
    m_txtDenominazione->setMaxLength(accounts::maxDisplayNameLength);
    for (QLineEdit *field : {m_txtUsername, m_txtPassword, m_txtConferma}) {
        field->setProperty(cKeyValidator::tagProperty, keytag::LCase.toString());
        field->setMaxLength(accounts::maxUserNameLength);
    }
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_txtConferma->setEchoMode(QLineEdit::Password);
    m_lblSpiegazione->setWordWrap(true);
    m_lblProblema->setWordWrap(true);
    m_lblProblema->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Crea is the default button, so Enter in any field runs create.
    m_cmdCrea->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(uiText({"AVVIO E UTENTI", "Nome Da Mostrare"}), m_txtDenominazione);
    form->addRow(uiText({"AVVIO E UTENTI", "Etichetta Username"}), m_txtUsername);
    form->addRow(uiText({"AVVIO E UTENTI", "Etichetta Password"}), m_txtPassword);
    form->addRow(uiText({"AVVIO E UTENTI", "Ripeti Password"}), m_txtConferma);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdCrea);
    buttons->addWidget(m_cmdAnnulla);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblSpiegazione);
    layout->addLayout(form);
    layout->addWidget(m_lblProblema);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(m_cmdCrea, &QPushButton::clicked, this, &frmPrimoAvvio::create);
    connect(m_cmdAnnulla, &QPushButton::clicked, this, &QDialog::reject);
}

void frmPrimoAvvio::Init()
{
    setWindowTitle(uiText({"AVVIO E UTENTI", "Primo Avvio Titolo"}));
    // The rule line receives, through its placeholder, the same user-name limit the fields
    // enforce.
    m_lblSpiegazione->setText(uiText({"AVVIO E UTENTI", "Primo Avvio Benvenuto"}) + u'\n'
                              + uiText({"AVVIO E UTENTI", "Primo Avvio Regola"}).arg(accounts::maxUserNameLength));
    m_cmdCrea->setText(uiText({"AVVIO E UTENTI", "Crea Amministratore"}));
    m_cmdAnnulla->setText(uiText({"PULSANTI", "Annulla"}));
    // Clears any problem left from an earlier attempt.
    m_lblProblema->clear();
    KeyFilter::install(this);
    SetHandPointers(this, true);
    m_txtDenominazione->setFocus();
}

void frmPrimoAvvio::showProblem(const QString &text)
{
    m_lblProblema->setText(text);
}

void frmPrimoAvvio::create()
{
    // The two passwords are compared before anything reaches the database. On a mismatch the
    // repetition is selected, so typing replaces it.
    if (m_txtPassword->text() != m_txtConferma->text()) {
        showProblem(uiText({"AVVIO E UTENTI", "Password Diverse"}));
        m_txtConferma->setFocus();
        m_txtConferma->selectAll();
        return;
    }
    const Status status = accounts::createFirstAdministrator(m_db, m_txtUsername->text(), m_txtDenominazione->text(),
                                                        m_txtPassword->text());
    // The Status error text is shown as it comes, and the fields keep their contents for
    // correction.
    if (!status) {
        showProblem(status.error());
        return;
    }
    accept();
}

} // namespace brenzola
