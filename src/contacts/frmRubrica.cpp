#include "contacts/frmRubrica.h"

#include "core/HelpNumbers.h"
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
    QLineEdit *denominazione = makeField("txtDenominazione", 50);
    QFont bold = denominazione->font();
    bold.setBold(true);
    denominazione->setFont(bold);
    QLineEdit *indirizzo = makeField("txtIndirizzo", 50);
    QLineEdit *cap = makeField("txtCap", 5, keytag::Integer);
    QLineEdit *citta = makeField("txtCittà", 50);
    QLineEdit *provincia = makeField("txtProvincia", 2, keytag::UCase);
    QLineEdit *stato = makeField("txtStato", 50);
    QLineEdit *telefono = makeField("txtTelefono", 50, u"Telephone");
    QLineEdit *fax = makeField("txtFax", 50, u"Telephone");
    QLineEdit *email = makeField("txtEMail", 255, keytag::Http);
    QLineEdit *sito = makeField("txtSitoWeb", 255, keytag::Http);

    QLabel *lblCodice = makeLabel("lblCodice");
    QLabel *lblIndirizzo = makeLabel("lblIndirizzo");
    QLabel *lblCap = makeLabel("lblCap");
    QLabel *lblCitta = makeLabel("lblCittà");
    QLabel *lblProvincia = makeLabel("lblProvincia");
    QLabel *lblStato = makeLabel("lblStato");
    QLabel *lblTelefono = makeLabel("lblTelefono");
    QLabel *lblFax = makeLabel("lblFax");
    QLabel *lblEmail = makeLabel("lblLinkEmail");
    QLabel *lblSito = makeLabel("lblLinkSitoWeb");
    for (QLabel *link : {lblEmail, lblSito})
        link->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    linkMail(lblEmail, email);
    linkSite(lblSito, sito);
    const QList<std::pair<QLabel *, UiString>> labels = {{lblCodice, {"FINESTRA RUBRICA", "Codice"}},       {lblIndirizzo, {"FINESTRA RUBRICA", "Indirizzo"}},
                {lblCap, {"FINESTRA RUBRICA", "Cap"}},             {lblCitta, {"FINESTRA RUBRICA", "Città"}},
                {lblProvincia, {"FINESTRA RUBRICA", "Provincia"}}, {lblStato, {"FINESTRA RUBRICA", "Stato"}},
                {lblTelefono, {"FINESTRA RUBRICA", "Telefono"}},   {lblFax, {"FINESTRA RUBRICA", "Fax"}},
                {lblEmail, {"FINESTRA RUBRICA", "Email"}},         {lblSito, {"FINESTRA RUBRICA", "Sito Web"}}};

    auto *form = new QWidget(this);
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->addWidget(lblCodice, 0, 0);
    grid->addWidget(codice, 0, 1);
    grid->addWidget(denominazione, 0, 2, 1, 4);
    grid->addWidget(lblIndirizzo, 1, 0);
    grid->addWidget(indirizzo, 1, 1, 1, 5);
    grid->addWidget(lblCap, 2, 0);
    grid->addWidget(cap, 2, 1);
    grid->addWidget(lblCitta, 2, 2);
    grid->addWidget(citta, 2, 3);
    grid->addWidget(lblProvincia, 2, 4);
    grid->addWidget(provincia, 2, 5);
    grid->addWidget(lblStato, 3, 0);
    grid->addWidget(stato, 3, 1, 1, 3);
    grid->addWidget(lblTelefono, 4, 0);
    grid->addWidget(telefono, 4, 1);
    grid->addWidget(lblFax, 4, 2);
    grid->addWidget(fax, 4, 3, 1, 3);
    grid->addWidget(lblEmail, 5, 0);
    grid->addWidget(email, 5, 1, 1, 5);
    grid->addWidget(lblSito, 6, 0);
    grid->addWidget(sito, 6, 1, 1, 5);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);
    provincia->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("MMM")) + 12);

    Description d;
    d.query = {"tblRubrica", "IDRubrica", "strDenominazione", "strDenominazione"};
    d.title = {"FINESTRA RUBRICA", "Titolo"};
    d.fields = {{codice, "IDRubrica", {}, {}, true},
                {denominazione, "strDenominazione"},
                {indirizzo, "strIndirizzo"},
                {cap, "strCap"},
                {citta, "strCittà"},
                {provincia, "strProvincia"},
                {stato, "strStato"},
                {telefono, "strTelefono"},
                {fax, "strFax"},
                {email, "strEmail"},
                {sito, "strSitoWeb"}};
    d.presence = codice;
    d.focus = denominazione;
    d.required = {{denominazione, {"FINESTRA RUBRICA", "Denominazione"}}};
    d.labels = labels;
    d.report = QStringLiteral("rptRubrica.rpt");
    d.gridColumns = {{"IDRubrica", QStringLiteral("Codice")},       {"strDenominazione", QStringLiteral("Denominazione")},
                     {"strTelefono", QStringLiteral("Telefono")},   {"strFax", QStringLiteral("Fax")},
                     {"strEmail", QStringLiteral("E-mail")},        {"strSitoWeb", QStringLiteral("Sito-Web")}};
    d.helpPage = help::addressBook;
    setUp(std::move(d), form);
}

} // namespace brenzola
