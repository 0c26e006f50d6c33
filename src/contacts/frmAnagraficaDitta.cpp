/*
 * Builds the editing window for the firm's own record in tblAnagraficaDitta. The constructor lays
 * out the name, the shared address block, the web site, the VAT number and the tax code in one
 * grid, and passes a Description that binds each field to its column to setUp. Init makes sure the
 * firm's row exists before the base class loads anything. It also shortens the name label.
 * recordPresent counts any row at all as present, even one whose name is still empty.
 */
#include "contacts/frmAnagraficaDitta.h"

#include "core/HelpNumbers.h"
#include "core/Schema.h"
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

    QLineEdit *denominazione = makeNameField("txtDenominazione", 50);
    const AddressBlock address = makeAddressBlock();
    // The site field takes web-address keys; the label made just below is turned into a link that
    // opens what this field holds.
    QLineEdit *sito = makeField("txtSitoWeb", 255, keytag::Http);
    QLineEdit *partitaIva = makeField("txtPartitaIVA", 14, keytag::Serial);
    QLineEdit *codiceFiscale = makeField("txtCodiceFiscale", 16, keytag::Serial);

    m_lblDenominazione = makeLabel("lblDenominazione");
    QLabel *lblSito = makeLabel("lblLinkSitoWeb");
    QLabel *lblPartitaIva = makeLabel("lblPartitaIVA");
    QLabel *lblCodiceFiscale = makeLabel("lblCodiceFiscale");
    QLabel *lblBottom = makeLabel("lblBottom", QStringLiteral(" Brenzola"));
    lblBottom->setStyleSheet(QStringLiteral("background-color: #c0c0c0; font-weight: bold; padding: 3px;"));
    showAsLink(lblSito);
    linkSite(lblSito, sito);

    auto *form = new QWidget(this);
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->addWidget(m_lblDenominazione, 0, 0);
    grid->addWidget(denominazione, 0, 1, 1, 5);
    // The address block fills rows from 1 down and returns the row that follows it, so the site,
    // the tax numbers and the banner are placed below it whatever its height.
    const int row = address.layOut(grid, 1);
    grid->addWidget(lblSito, row, 0);
    grid->addWidget(sito, row, 1, 1, 5);
    grid->addWidget(lblPartitaIva, row + 1, 0);
    grid->addWidget(partitaIva, row + 1, 1);
    grid->addWidget(lblCodiceFiscale, row + 1, 2);
    grid->addWidget(codiceFiscale, row + 1, 3, 1, 3);
    // The banner spans all six columns. Its row takes every spare pixel of height, so the fields
    // stay packed at the top as the window grows.
    grid->addWidget(lblBottom, row + 2, 0, 1, 6);
    grid->setRowStretch(row + 2, 1);

    Description d;
    d.query = {"tblAnagraficaDitta", "", "", ""};
    d.title = {"FINESTRA ANAGRAFICA DITTA", "Titolo"};
    // Only these four tools are offered: the single row is changed, saved, cancelled or the window
    // closed.
    d.tools = {QStringLiteral("mnuModifica"), QStringLiteral("mnuSalva"), QStringLiteral("mnuAnnulla"), QStringLiteral("mnuChiudi")};
    // The order here is column order: name, then the address block's own fields, then site, VAT
    // number and tax code.
    d.fields = QList<Field>{{denominazione, "strDenominazione"}} + address.fields()
        + QList<Field>{{sito, "strSitoWeb"}, {partitaIva, "strPartitaIVA"}, {codiceFiscale, "strCodiceFiscale"}};
    d.presence = denominazione;
    d.focus = denominazione;
    // The required-name message reuses the address book's caption for the name.
    d.required = {{denominazione, {"FINESTRA RUBRICA", "Denominazione"}}};
    d.labels = address.labels()
        + QList<std::pair<QLabel *, UiString>>{{lblSito, {"FINESTRA RUBRICA", "Sito Web"}},
                                               {lblPartitaIva, {"FINESTRA ANAGRAFICA DITTA", "Partita IVA"}},
                                               {lblCodiceFiscale, {"FINESTRA ANAGRAFICA DITTA", "Codice Fiscale"}}};
    d.helpPage = help::companyData;
    setUp(std::move(d), form);
}

void frmAnagraficaDitta::Init()
{
    QSqlDatabase db = source().database();
    // The row is ensured before RecordEditor::Init, so the base class loads a table that already
    // holds it. A failure is only logged and the window still opens.
    if (const Status kept = schema::ensureCompanyRow(db); !kept)
        qWarning("frmAnagraficaDitta: %s", qPrintable(kept.error()));
    RecordEditor::Init();
    // The label shows the first five characters of the text and a dot: "Denominazione" gives
    // "Denom.", and a text of five characters or fewer is kept whole before the dot.
    m_lblDenominazione->setText(uiText({"FINESTRA RUBRICA", "Denominazione"}).left(5) + u'.');
}

bool frmAnagraficaDitta::recordPresent() const
{
    return source().rowCount() > 0;
}

} // namespace brenzola
