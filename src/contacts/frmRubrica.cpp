/*
 * Builds the address-book window over tblRubrica. The constructor lays out the code, the name, the
 * shared address block and the web site in one grid. It passes setUp a Description with the report
 * and the six columns of the list. validate adds an e-mail check on top of the base class's
 * required-name check. The address it checks is the e-mail field of the address block, kept in
 * m_email.
 */
#include "contacts/frmRubrica.h"

#include "contacts/MailAddress.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "ui/KeyValidator.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace brenzola {

frmRubrica::frmRubrica(QSqlDatabase db, QWidget *parent)
    : RecordEditor(std::move(db), parent)
{
    setObjectName(QStringLiteral("frmRubrica"));
    setMinimumSize(smallestSize);

    QLineEdit *codice = makeField("txtCodice", 10, keytag::Serial);
    QLineEdit *denominazione = makeNameField("txtDenominazione", 50);
    const AddressBlock address = makeAddressBlock();
    // The address block's e-mail field is kept for validate, which checks it on saving.
    m_email = address.email;
    QLineEdit *sito = makeField("txtSitoWeb", 255, keytag::Http);
    QLabel *lblCodice = makeLabel("lblCodice");
    QLabel *lblSito = makeLabel("lblLinkSitoWeb");
    showAsLink(lblSito);
    // The site label becomes a link that opens what the site field holds.
    linkSite(lblSito, sito);

    auto *form = new QWidget(this);
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->addWidget(lblCodice, 0, 0);
    grid->addWidget(codice, 0, 1);
    grid->addWidget(denominazione, 0, 2, 1, 4);
    // The site row goes on the first row below the address block, whatever its height.
    const int row = address.layOut(grid, 1);
    grid->addWidget(lblSito, row, 0);
    grid->addWidget(sito, row, 1, 1, 5);

    Description d;
    d.query = {"tblRubrica", "IDRubrica", "strDenominazione", "strDenominazione"};
    d.title = {"FINESTRA RUBRICA", "Titolo"};
    d.fields = QList<Field>{{codice, "IDRubrica", {}, {}, true}, {denominazione, "strDenominazione"}} + address.fields()
        + QList<Field>{{sito, "strSitoWeb"}};
    d.presence = codice;
    d.focus = denominazione;
    d.required = {{denominazione, {"FINESTRA RUBRICA", "Denominazione"}}};
    d.labels = QList<std::pair<QLabel *, UiString>>{{lblCodice, {"FINESTRA RUBRICA", "Codice"}}} + address.labels()
        + QList<std::pair<QLabel *, UiString>>{{lblSito, {"FINESTRA RUBRICA", "Sito Web"}}};
    d.report = QStringLiteral("rptRubrica.rpt");
    // The list shows these six columns in this order, with captions from the language strings.
    d.gridColumns = {{"IDRubrica", uiText({"FINESTRE POSTA E RUBRICA", "Colonna Codice"})},
                     {"strDenominazione", uiText({"FINESTRE POSTA E RUBRICA", "Colonna Denominazione"})},
                     {"strTelefono", uiText({"FINESTRE POSTA E RUBRICA", "Colonna Telefono"})},
                     {"strFax", uiText({"FINESTRE POSTA E RUBRICA", "Colonna Fax"})},
                     {"strEmail", uiText({"FINESTRE POSTA E RUBRICA", "Colonna Email"})},
                     {"strSitoWeb", uiText({"FINESTRE POSTA E RUBRICA", "Colonna Sito Web"})}};
    d.helpPage = help::addressBook;
    setUp(std::move(d), form);
}

// The address is checked where it is typed: the mail editor and the picker take it from here.
// An empty one is allowed, a contact need not have one.
bool frmRubrica::validate()
{
    // The base class's checks, the required name among them, come first. An empty address passes,
    // as does a valid one.
    if (!RecordEditor::validate())
        return false;
    const QString address = m_email->text();
    if (address.isEmpty() || mail::isValidAddress(address))
        return true;
    services::messages().error(messageTitle(uiText({"FINESTRA RUBRICA", "Email"})), mail::invalidAddressText(address));
    // After the error, focus returns to the e-mail field so it can be corrected at once.
    m_email->setFocus();
    return false;
}

} // namespace brenzola
