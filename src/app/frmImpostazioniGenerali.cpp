/*
 * Edits the program-wide mail and appearance settings in a modal dialog backed by a QSettings
 * store. The constructor builds, names and lays out the widgets but leaves every caption and value
 * empty. Init must run before the dialog is shown: it fills the captions from the language texts
 * and the values from the store. save checks the address, asks for confirmation, writes every
 * field back and flushes the store before closing with accept. The store is either borrowed from
 * the caller or opened here and owned, as m_ownsStore records.
 */
#include "app/frmImpostazioniGenerali.h"

#include "contacts/MailAddress.h"
#include "contacts/SmtpSession.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "ui/Helpers.h"
#include "ui/Services.h"
#include "ui/WindowPictures.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace brenzola {

namespace {

// Builds a bold section caption. Its text is set later in Init, like every other label's.
QLabel *heading(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// Every widget gets this dialog as parent, so Qt deletes them with it; only a store the dialog
// opened itself needs the explicit delete in the destructor.
frmImpostazioniGenerali::frmImpostazioniGenerali(QWidget *parent, QSettings *store)
    : QDialog(parent)
    , m_store(store)
    , m_ownsStore(store == nullptr)
    , m_lblSezione1(heading(this, "lblSezione_1"))
    , m_lblSmtp(new QLabel(this))
    , m_lblNome(new QLabel(this))
    , m_lblEmail(new QLabel(this))
    , m_lblSicurezza(new QLabel(this))
    , m_lblUtente(new QLabel(this))
    , m_lblPassword(new QLabel(this))
    , m_lblAllegati(new QLabel(this))
    , m_lblSezione2(heading(this, "lblSezione_2"))
    , m_lblSet(new QLabel(this))
    , m_txtSmtp(new QLineEdit(this))
    , m_txtNome(new QLineEdit(this))
    , m_txtEmail(new QLineEdit(this))
    , m_cmbSicurezza(new QComboBox(this))
    , m_txtUtente(new QLineEdit(this))
    , m_txtPassword(new QLineEdit(this))
    , m_cmbAllegati(new QComboBox(this))
    , m_cmbSet(new QComboBox(this))
    , m_lblBackup(new QLabel(this))
    , m_spnBackup(new QSpinBox(this))
    , m_lblCertificati(new QLabel(this))
    , m_txtCertificati(new QLineEdit(this))
    , m_cmdSalva(new QPushButton(this))
    , m_cmdAnnulla(new QPushButton(this))
{
    // Without a caller's store the dialog opens its own and takes it over from the unique pointer.
    // The destructor deletes only that one, so a store passed in must outlive the dialog.
    if (m_ownsStore)
        m_store = settings::openStore().release();
    setObjectName(QStringLiteral("frmImpostazioniGenerali"));
    setModal(true);
    setProperty(help::property, help::generalSettings);
    m_lblSmtp->setObjectName(QStringLiteral("lblSmtp"));
    m_lblNome->setObjectName(QStringLiteral("lblNome"));
    m_lblEmail->setObjectName(QStringLiteral("lblEmail"));
    m_lblSet->setObjectName(QStringLiteral("lblSet"));
    m_txtSmtp->setObjectName(QStringLiteral("txtSmtp"));
    m_txtNome->setObjectName(QStringLiteral("txtNome"));
    m_txtEmail->setObjectName(QStringLiteral("txtEmail"));
    m_cmbSet->setObjectName(QStringLiteral("cmbSet"));
    m_lblBackup->setObjectName(QStringLiteral("lblBackup"));
    m_spnBackup->setObjectName(QStringLiteral("spnBackup"));
    // Allows zero to 365 kept copies. QSpinBox::setValue in Init clamps a stored number outside
    // this range to the nearer end.
    m_spnBackup->setRange(0, 365);
    m_lblCertificati->setObjectName(QStringLiteral("lblCertificati"));
    m_txtCertificati->setObjectName(QStringLiteral("txtCertificati"));
    m_lblSicurezza->setObjectName(QStringLiteral("lblSicurezza"));
    m_lblUtente->setObjectName(QStringLiteral("lblUtente"));
    m_lblPassword->setObjectName(QStringLiteral("lblPassword"));
    m_cmbSicurezza->setObjectName(QStringLiteral("cmbSicurezza"));
    m_txtUtente->setObjectName(QStringLiteral("txtUtente"));
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_lblAllegati->setObjectName(QStringLiteral("lblAllegati"));
    m_cmbAllegati->setObjectName(QStringLiteral("cmbAllegati"));
    // The stored words stay those of the settings file, whatever the captions say.
    m_cmbSicurezza->addItem(uiText({"FINESTRE PRINCIPALI", "Sicurezza Nessuna"}), QStringLiteral("none"));
    m_cmbSicurezza->addItem(QStringLiteral("STARTTLS"), QStringLiteral("starttls"));
    m_cmbSicurezza->addItem(QStringLiteral("TLS"), QStringLiteral("tls"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    // The names of the two ways are the same in every language.
    for (const mail::AttachmentStyle style : {mail::AttachmentStyle::UUEncode, mail::AttachmentStyle::Mime})
        m_cmbAllegati->addItem(mail::attachmentStyleText(style), mail::attachmentStyleText(style));
    m_cmdSalva->setObjectName(QStringLiteral("cmdSalva"));
    m_cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    m_cmbSet->addItems(
        {uiText({"FINESTRE PRINCIPALI", "Set Predefinito"}), uiText({"FINESTRE PRINCIPALI", "Set Windows"})});
    // As the default button, Salva is pressed by Enter in any field, so Enter leads to save and
    // its confirmation.
    m_cmdSalva->setDefault(true);
    m_cmdSalva->setAutoDefault(true);

    auto *mail = new QFormLayout;
    mail->addRow(m_lblSmtp, m_txtSmtp);
    mail->addRow(m_lblNome, m_txtNome);
    mail->addRow(m_lblEmail, m_txtEmail);
    mail->addRow(m_lblSicurezza, m_cmbSicurezza);
    mail->addRow(m_lblUtente, m_txtUtente);
    mail->addRow(m_lblPassword, m_txtPassword);
    mail->addRow(m_lblAllegati, m_cmbAllegati);
    auto *look = new QFormLayout;
    look->addRow(m_lblSet, m_cmbSet);
    look->addRow(m_lblBackup, m_spnBackup);
    look->addRow(m_lblCertificati, m_txtCertificati);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdSalva);
    buttons->addWidget(m_cmdAnnulla);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblSezione1);
    layout->addLayout(mail);
    layout->addSpacing(12);
    layout->addWidget(m_lblSezione2);
    layout->addLayout(look);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    // Salva goes through save, which closes the dialog only after a confirmed write. Annulla
    // rejects without touching the store.
    connect(m_cmdSalva, &QPushButton::clicked, this, &frmImpostazioniGenerali::save);
    connect(m_cmdAnnulla, &QPushButton::clicked, this, &QDialog::reject);
}

frmImpostazioniGenerali::~frmImpostazioniGenerali()
{
    if (m_ownsStore)
        delete m_store;
}

void frmImpostazioniGenerali::Init()
{
    // Captions are set first, then values. Calling Init again reloads the store's values over any
    // unsaved edits.
    setWindowTitle(uiText({"FINESTRA IMPOSTAZIONI GENERALI", "Titolo"}));
    m_lblSezione1->setText(uiText({"FINESTRA IMPOSTAZIONI GENERALI", "Sezione 1"}));
    m_lblSmtp->setText(uiText({"FINESTRA IMPOSTAZIONI GENERALI", "Smtp"}));
    m_lblNome->setText(uiText({"FINESTRA IMPOSTAZIONI GENERALI", "Nome"}));
    m_lblEmail->setText(uiText({"FINESTRA IMPOSTAZIONI GENERALI", "Email"}));
    m_lblSicurezza->setText(uiText({"FINESTRA IMPOSTAZIONI GENERALI", "Sicurezza"}));
    m_lblUtente->setText(uiText({"FINESTRA IMPOSTAZIONI GENERALI", "Utente"}));
    m_lblPassword->setText(uiText({"FINESTRA IMPOSTAZIONI GENERALI", "Password"}));
    m_lblAllegati->setText(uiText({"CATALOGO E POSTA", "Allegati"}));
    m_lblSezione2->setText(uiText({"FINESTRA IMPOSTAZIONI GENERALI", "Sezione 2"}));
    m_lblSet->setText(uiText({"FINESTRA IMPOSTAZIONI GENERALI", "Set"}));
    m_lblBackup->setText(uiText({"BACKUP E RIPRISTINO", "Backup Automatici"}));
    m_lblCertificati->setText(uiText({"PUBBLICAZIONE SICURA", "Certificati"}));
    m_cmdSalva->setText(uiText({"PULSANTI", "Salva"}));
    m_cmdAnnulla->setText(uiText({"PULSANTI", "Annulla"}));
    SetHandPointers(this, true);

    m_txtSmtp->setText(settings::read(*m_store, Setting::SmtpServer));
    m_txtNome->setText(settings::read(*m_store, Setting::EmailFrom));
    m_txtEmail->setText(settings::read(*m_store, Setting::EmailAddress));
    // The stored security word is matched after trimming and lowering, so " TLS " selects TLS. An
    // empty or unknown word gives -1, which max turns into 0, the "none" entry.
    const int security = m_cmbSicurezza->findData(settings::read(*m_store, Setting::SmtpSecurity).trimmed().toLower());
    m_cmbSicurezza->setCurrentIndex(std::max(security, 0));
    m_txtUtente->setText(settings::read(*m_store, Setting::SmtpUser));
    m_txtPassword->setText(settings::read(*m_store, Setting::SmtpPassword));
    // Reading passes the stored text through attachmentStyleFromText and back to text, so any
    // spelling the parser accepts lands on one of the two item data values. A miss falls back to
    // index 0, the UUEncode entry added first.
    const QString style = mail::attachmentStyleText(mail::attachmentStyleFromText(settings::read(*m_store, Setting::MailAttachments)));
    m_cmbAllegati->setCurrentIndex(std::max(m_cmbAllegati->findData(style), 0));
    // A number the list does not hold leaves the default entry selected.
    const int set = settings::read(*m_store, Setting::IconSet).trimmed().toInt();
    // For example, "1" selects the Windows set, while "abc" (toInt gives 0) and "5" both end on
    // index 0.
    m_cmbSet->setCurrentIndex(set >= 0 && set < m_cmbSet->count() ? set : 0);
    m_spnBackup->setValue(settings::dailyBackups(*m_store));
    m_txtCertificati->setText(settings::read(*m_store, Setting::PublishingCaFile));
}

void frmImpostazioniGenerali::save()
{
    // Every message goes out from this address: no field is required, but one that is typed must
    // be an address a server takes.
    if (const QString address = m_txtEmail->text(); !address.isEmpty() && !mail::isValidAddress(address)) {
        // The message caption carries the field's own label. Focus returns to the address so it
        // can be corrected, and nothing is written.
        services::messages().error(QStringLiteral("Brenzola [%1]").arg(m_lblEmail->text()), mail::invalidAddressText(address));
        m_txtEmail->setFocus();
        return;
    }
    // A declined confirmation returns with the dialog still open and the edits kept.
    const QString caption = QStringLiteral("Brenzola [%1]").arg(StripAmpersand(uiText({"PULSANTI", "Salva"})));
    if (!services::messages().confirm(caption, uiText({"MESSAGGI", "Conferma"})))
        return;
    settings::write(*m_store, Setting::SmtpServer, m_txtSmtp->text());
    settings::write(*m_store, Setting::EmailFrom, m_txtNome->text());
    settings::write(*m_store, Setting::EmailAddress, m_txtEmail->text());
    // The combo's item data is written, not its caption, so the stored word does not depend on the
    // language; Init matches the same data when reading back.
    settings::write(*m_store, Setting::SmtpSecurity, m_cmbSicurezza->currentData().toString());
    settings::write(*m_store, Setting::SmtpUser, m_txtUtente->text());
    settings::write(*m_store, Setting::SmtpPassword, m_txtPassword->text());
    settings::write(*m_store, Setting::MailAttachments, m_cmbAllegati->currentData().toString());
    // The icon set is stored as its list position, the number Init turns back into an index.
    settings::write(*m_store, Setting::IconSet, QString::number(m_cmbSet->currentIndex()));
    settings::write(*m_store, Setting::DailyBackups, QString::number(m_spnBackup->value()));
    // Only the certificate path is trimmed before writing; the other texts are stored as typed.
    settings::write(*m_store, Setting::PublishingCaFile, m_txtCertificati->text().trimmed());
    // sync flushes the store to its backing storage before the dialog closes, so code that reads
    // the settings right after accept sees the new values.
    m_store->sync();
    accept();
}

void frmImpostazioniGenerali::keyPressEvent(QKeyEvent *event)
{
    // F1 opens the help page for these settings. Every other key, including Esc and Enter, keeps
    // QDialog's handling.
    if (event->key() == Qt::Key_F1) {
        OpenHelpPage(programFolder(), help::generalSettings);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace brenzola
