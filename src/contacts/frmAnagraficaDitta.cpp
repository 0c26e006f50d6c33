#include "contacts/frmAnagraficaDitta.h"

#include "core/HelpNumbers.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "ui/KeyValidator.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace brenzola {

frmAnagraficaDitta::frmAnagraficaDitta(QSqlDatabase db, QWidget *parent)
    : RecordEditor(std::move(db), parent)
{
    setObjectName(QStringLiteral("frmAnagraficaDitta"));
    setMinimumSize(smallestSize);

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
    QLineEdit *partitaIva = makeField("txtPartitaIVA", 14, keytag::Serial);
    QLineEdit *codiceFiscale = makeField("txtCodiceFiscale", 16, keytag::Serial);

    m_lblDenominazione = makeLabel("lblDenominazione");
    QLabel *lblIndirizzo = makeLabel("lblIndirizzo");
    QLabel *lblCap = makeLabel("lblCap");
    QLabel *lblCitta = makeLabel("lblCittà");
    QLabel *lblProvincia = makeLabel("lblProvincia");
    QLabel *lblStato = makeLabel("lblStato");
    QLabel *lblTelefono = makeLabel("lblTelefono");
    QLabel *lblFax = makeLabel("lblFax");
    QLabel *lblEmail = makeLabel("lblLinkEmail");
    QLabel *lblSito = makeLabel("lblLinkSitoWeb");
    QLabel *lblPartitaIva = makeLabel("lblPartitaIVA");
    QLabel *lblCodiceFiscale = makeLabel("lblCodiceFiscale");
    QLabel *lblBottom = makeLabel("lblBottom", QStringLiteral(" Brenzola"));
    lblBottom->setStyleSheet(QStringLiteral("background-color: #c0c0c0; font-weight: bold; padding: 3px;"));
    for (QLabel *link : {lblEmail, lblSito})
        link->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    linkMail(lblEmail, email);
    linkSite(lblSito, sito);

    auto *form = new QWidget(this);
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->addWidget(m_lblDenominazione, 0, 0);
    grid->addWidget(denominazione, 0, 1, 1, 5);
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
    grid->addWidget(lblPartitaIva, 7, 0);
    grid->addWidget(partitaIva, 7, 1);
    grid->addWidget(lblCodiceFiscale, 7, 2);
    grid->addWidget(codiceFiscale, 7, 3, 1, 3);
    grid->addWidget(lblBottom, 8, 0, 1, 6);
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);
    provincia->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("MMM")) + 12);

    Description d;
    d.query = {"tblAnagraficaDitta", "", "", ""};
    d.title = {"FINESTRA ANAGRAFICA DITTA", "Titolo"};
    d.tools = {QStringLiteral("mnuModifica"), QStringLiteral("mnuSalva"), QStringLiteral("mnuAnnulla"), QStringLiteral("mnuChiudi")};
    d.fields = {{denominazione, "strDenominazione"},
                {indirizzo, "strIndirizzo"},
                {cap, "strCap"},
                {citta, "strCittà"},
                {provincia, "strProvincia"},
                {stato, "strStato"},
                {telefono, "strTelefono"},
                {fax, "strFax"},
                {email, "strEmail"},
                {sito, "strSitoWeb"},
                {partitaIva, "strPartitaIVA"},
                {codiceFiscale, "strCodiceFiscale"}};
    d.presence = denominazione;
    d.focus = denominazione;
    d.required = {{denominazione, {"FINESTRA RUBRICA", "Denominazione"}}};
    d.labels = {{lblIndirizzo, {"FINESTRA RUBRICA", "Indirizzo"}},
                {lblCap, {"FINESTRA RUBRICA", "Cap"}},
                {lblCitta, {"FINESTRA RUBRICA", "Città"}},
                {lblProvincia, {"FINESTRA RUBRICA", "Provincia"}},
                {lblStato, {"FINESTRA RUBRICA", "Stato"}},
                {lblTelefono, {"FINESTRA RUBRICA", "Telefono"}},
                {lblFax, {"FINESTRA RUBRICA", "Fax"}},
                {lblEmail, {"FINESTRA RUBRICA", "Email"}},
                {lblSito, {"FINESTRA RUBRICA", "Sito Web"}},
                {lblPartitaIva, {"FINESTRA ANAGRAFICA DITTA", "Partita IVA"}},
                {lblCodiceFiscale, {"FINESTRA ANAGRAFICA DITTA", "Codice Fiscale"}}};
    // After a save the window stays on the firm's row as it was written.
    d.requeryAfterSave = false;
    d.helpPage = help::companyData;
    setUp(std::move(d), form);
}

void frmAnagraficaDitta::Init()
{
    QSqlDatabase db = source().database();
    auto rows = sql::query(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(schema::quoted("tblAnagraficaDitta")));
    if (rows && rows.value().next() && rows.value().value(0).toInt() == 0) {
        // A firm always has its row: without it nothing could ever be entered here.
        const Status added = sql::execute(db, QStringLiteral("INSERT INTO %1 (%2) VALUES ('')")
                                                  .arg(schema::quoted("tblAnagraficaDitta"), schema::quoted("strDenominazione")));
        if (!added)
            qWarning("frmAnagraficaDitta: %s", qPrintable(added.error()));
    }
    RecordEditor::Init();
    m_lblDenominazione->setText(uiText({"FINESTRA RUBRICA", "Denominazione"}).left(5) + u'.');
}

bool frmAnagraficaDitta::recordPresent() const
{
    return source().rowCount() > 0;
}

} // namespace brenzola
