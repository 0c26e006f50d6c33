#include "app/frmGestioneUtenti.h"

#include "app/UserStore.h"
#include "core/Accounts.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "ui/KeyValidator.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace brenzola {

namespace {

constexpr QChar maskCharacter = u'*';

} // namespace

const QString &frmGestioneUtenti::passwordMask()
{
    static const QString mask(8, maskCharacter);
    return mask;
}

frmGestioneUtenti::frmGestioneUtenti(QSqlDatabase db, QWidget *parent)
    : RecordEditor(std::move(db), parent)
{
    setObjectName(QStringLiteral("frmGestioneUtenti"));
    setMinimumSize(smallestSize);

    QLineEdit *codice = makeField("txtCodice", 10, keytag::Serial);
    QLineEdit *denominazione = makeNameField("txtDenominazione", 50);
    const AddressBlock address = makeAddressBlock();
    m_username = makeField("txtUsername", accounts::maxUserNameLength, keytag::LCase);
    m_password = makeField("txtPassword", accounts::maxPasswordLength, keytag::LCase);
    m_password->setEchoMode(QLineEdit::Password);
    // The mask is no password: the first change to it keeps only what the user typed.
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text != passwordMask() && text.contains(maskCharacter))
            m_password->setText(QString(text).remove(maskCharacter));
    });

    const auto makeBox = [this](const char *name, const QString &caption) {
        auto *box = new QCheckBox(caption, this);
        box->setObjectName(QString::fromUtf8(name));
        connect(box, &QCheckBox::clicked, this, [this, box] { boxClicked(box); });
        return box;
    };
    m_accesso = makeBox("chkAccesso", uiText({"AVVIO E UTENTI", "Permesso Accesso"}));
    m_lettura = makeBox("chkLettura", uiText({"FINESTRA GESTIONE UTENTI", "Lettura"}));
    m_scrittura = makeBox("chkScrittura", uiText({"FINESTRA GESTIONE UTENTI", "Scrittura"}));
    m_stampa = makeBox("chkStampa", uiText({"FINESTRA GESTIONE UTENTI", "Stampa"}));
    m_impostazioni = makeBox("chkImpostazioni", uiText({"FINESTRA GESTIONE UTENTI", "Impostazioni"}));
    m_rubrica = makeBox("chkRubrica", uiText({"FINESTRA GESTIONE UTENTI", "Rubrica"}));

    QLabel *lblCodice = makeLabel("lblCodice");
    QLabel *lblUsername = makeLabel("lblUsername");
    QLabel *lblPassword = makeLabel("lblPassword");
    QLabel *lblSezione = makeLabel("lblSezione1");
    QFont heading = lblSezione->font();
    heading.setBold(true);
    lblSezione->setFont(heading);

    auto *form = new QWidget(this);
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->addWidget(lblCodice, 0, 0);
    grid->addWidget(codice, 0, 1);
    grid->addWidget(denominazione, 0, 2, 1, 4);
    const int row = address.layOut(grid, 1);
    grid->addWidget(lblUsername, row, 0);
    grid->addWidget(m_username, row, 1);
    grid->addWidget(lblPassword, row, 2);
    grid->addWidget(m_password, row, 3, 1, 3);
    grid->addWidget(lblSezione, row + 1, 0, 1, 6);
    QCheckBox *const boxes[] = {m_accesso, m_lettura, m_scrittura, m_stampa, m_impostazioni, m_rubrica};
    for (int i = 0; i < 6; ++i)
        grid->addWidget(boxes[i], row + 2 + i / 3, (i % 3) * 2, 1, 2);

    Description d;
    // The users are listed as the table holds them, by their code.
    d.query = {"tblUtenti", "IDUtente", "", ""};
    d.title = {"FINESTRA GESTIONE UTENTI", "Titolo"};
    // The postal code is stored as typed: a postal code is a code, and 00184 is not 184.
    d.fields = QList<Field>{{codice, "IDUtente", {}, {}, true}, {denominazione, "strDenominazione"}} + address.fields()
        + QList<Field>{{m_username, "strUsername"},
                       // The hash stays in the table; save() writes a new one only for a typed password.
                       {m_password, "strPassword",
                        [](const QVariant &hash) { return hash.toString().isEmpty() ? QString() : passwordMask(); }, {},
                        false, false},
                       {m_accesso, "bolAccesso"},
                       {m_lettura, "bolLettura"},
                       {m_scrittura, "bolScrittura"},
                       {m_stampa, "bolStampa"},
                       {m_impostazioni, "bolImpostazioni"},
                       {m_rubrica, "bolRubrica"}};
    d.presence = codice;
    d.focus = denominazione;
    d.required = {{denominazione, {"FINESTRA RUBRICA", "Denominazione"}},
                  {m_username, {"FINESTRA GESTIONE UTENTI", "Username"}},
                  {m_password, {"FINESTRA GESTIONE UTENTI", "Password"}}};
    d.labels = QList<std::pair<QLabel *, UiString>>{{lblCodice, {"FINESTRA RUBRICA", "Codice"}}} + address.labels()
        + QList<std::pair<QLabel *, UiString>>{{lblUsername, {"FINESTRA GESTIONE UTENTI", "Username"}},
                                               {lblPassword, {"FINESTRA GESTIONE UTENTI", "Password"}},
                                               {lblSezione, {"FINESTRA GESTIONE UTENTI", "Sezione 1"}}};
    d.report = QStringLiteral("rptUtenti.rpt");
    d.gridColumns = {{"IDUtente", uiText({"FINESTRA RUBRICA", "Codice"})},
                     {"strDenominazione", uiText({"FINESTRA RUBRICA", "Denominazione"})},
                     {"strUsername", uiText({"AVVIO E UTENTI", "Colonna Username"})}};
    d.helpPage = help::users;
    setUp(std::move(d), form);
}

bool frmGestioneUtenti::administratorRow() const
{
    return editMode() != Adding && source().value("bolAdmin").toBool();
}

bool frmGestioneUtenti::deletable() const
{
    return !administratorRow();
}

void frmGestioneUtenti::presetNewRecord()
{
    for (QCheckBox *box : {m_accesso, m_lettura, m_scrittura, m_stampa, m_rubrica})
        box->setChecked(true);
    m_impostazioni->setChecked(false);
}

void frmGestioneUtenti::setBox(QCheckBox *box, bool checked)
{
    if (box->isChecked() == checked)
        return;
    box->setChecked(checked);
    boxClicked(box);
}

// On an ordinary row Scrittura needs Lettura and Lettura needs Accesso; on an administrator's
// row nothing can be unchecked. Every rule below either only checks boxes or unchecks boxes
// further down that chain, so a run of clicks always comes to rest. An administrator stored
// without Accesso would make Lettura flip for ever (Accesso unchecks it, the administrator
// checks it again): there the administrator wins, and Lettura stays checked.
void frmGestioneUtenti::boxClicked(QCheckBox *box)
{
    if (editMode() == Browsing)
        return;
    const bool administrator = administratorRow();
    const bool checked = box->isChecked();
    if (!checked && administrator) {
        setBox(box, true);
        return;
    }
    if (box == m_accesso) {
        if (checked) {
            setBox(m_lettura, true);
        } else {
            for (QCheckBox *right : {m_lettura, m_scrittura, m_stampa, m_impostazioni, m_rubrica})
                setBox(right, false);
        }
    } else if (box == m_lettura) {
        if (!checked)
            setBox(m_scrittura, false);
        else if (!administrator)
            setBox(m_lettura, m_accesso->isChecked());
    } else if (box == m_scrittura) {
        if (checked)
            setBox(m_lettura, true);
    }
}

RecordEditor::Saved frmGestioneUtenti::save()
{
    QList<ColumnValue> values = fieldValues();
    if (m_password->text() != passwordMask()) {
        // Hashed before the transaction: the hash takes a noticeable moment, and the table
        // stays locked for as long as the transaction runs.
        const Result<QString> hash = accounts::hashPassword(m_password->text());
        if (!hash)
            return hash.status();
        values.append({"strPassword", hash.value()});
    }
    if (editMode() == Adding) {
        values.append({"bolAdmin", false});
        const Result<qint64> inserted = source().insert(values, users::nameIsFree(m_username->text(), std::nullopt));
        if (!inserted)
            return inserted.status();
        return std::optional<qint64>(inserted.value());
    }
    if (const Status updated = source().update(values, users::nameIsFree(m_username->text(), source().currentId())); !updated)
        return updated;
    return source().currentId();
}

Status frmGestioneUtenti::remove()
{
    const std::optional<qint64> id = source().currentId();
    if (!id)
        return Status::failure(uiText({"FINESTRE PRINCIPALI", "Nessun Record"}));
    return source().removeCurrent(users::notAnAdministrator(*id));
}

} // namespace brenzola
