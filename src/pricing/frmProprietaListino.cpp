/*
 * Builds a dialog, laid out at fixed positions, that creates or edits one row of tblListini. Init
 * must run before save: it sets the kind, the key and m_row, fills the fields, and records the
 * values a later save compares against. The currency links and the hidden identifier fields work
 * together: a picker writes an identifier, textChanged calls followCurrency, and that shows the
 * name and writes the identifier into m_row. The logo comes from a file or the scanner and is
 * stored in m_row. A save checks the fields, asks for confirmation, then inserts a new list or
 * updates the row, repricing the list first when its pricing inputs changed, and finally updates
 * the model.
 */
#include "pricing/frmProprietaListino.h"

#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "pricelist/ItemColumns.h"
#include "pricelist/NodeKey.h"
#include "pricelist/PriceListModel.h"
#include "pricing/Repricing.h"
#include "pricing/RowStore.h"
#include "pricing/frmCalendar.h"
#include "pricing/frmSelezioneValuta.h"
#include "ui/KeyValidator.h"
#include "ui/PictureOperations.h"
#include "ui/Services.h"
#include "ui/WindowPictures.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace brenzola {

namespace {

constexpr int dialogWidth = 640;
constexpr int dialogHeight = 575;
constexpr int captionX = 15;
constexpr int captionWidth = 130;
constexpr int fieldX = 150;
// The right margin is 625; fields that run to it take rightEdge minus their x, so the title field
// is 625 - 150 = 475 wide.
constexpr int rightEdge = dialogWidth - 15;
constexpr int renameTop = 341;
// Items are placed six to a column: indices 0 to 5 go in the left column and 6 to 10 in the right
// one.
constexpr int renameRows = 6;

// Icon numbers handed on unchanged: the first two to finishInit (kind 1 or kind 2), the third to
// the scan button.
constexpr int newListIcon = 108;
constexpr int propertiesIcon = 107;
constexpr int scannerIcon = 138;

constexpr std::string_view listTable = "tblListini";
constexpr std::string_view listIdColumn = "IDListino";
// Two columns: logoColumn holds the picture bytes, and logoPathColumn holds the file path bound to
// m_txtLisLogo.
const QString logoColumn = QStringLiteral("oleLogo");
const QString logoPathColumn = QStringLiteral("strLogo");

// Row 0 starts at y 67 and each row is 30 lower, so row 4 is at 187.
int rowY(int row)
{
    return 67 + row * 30;
}

// A field slot 24 high in a form row; at(fieldX, 2, 100) gives the rectangle (150, 127, 100, 24).
QRect at(int x, int row, int width)
{
    return QRect(x, rowY(row), width, 24);
}

} // namespace

frmProprietaListino::frmProprietaListino(QSqlDatabase db, QWidget *parent)
    : PropertyDialog(std::move(db), "frmProprietàListino", help::listProperties, QSize(dialogWidth, dialogHeight),
                     parent)
{
    sectionHeading(dialogWidth);
    const Qt::Alignment centre = Qt::AlignHCenter;

    m_lblTitolo = caption(QStringLiteral("lblTitolo"), at(captionX, 0, captionWidth));
    m_txtLisTitolo = field(QStringLiteral("txtLisTitolo"), at(fieldX, 0, rightEdge - fieldX), 50, {});
    m_lblIntestazione = caption(QStringLiteral("lblIntestazione"), at(captionX, 1, captionWidth));
    m_txtLisIntestazione = field(QStringLiteral("txtLisIntestazione"), at(fieldX, 1, rightEdge - fieldX), 255, {});

    m_lblLinkData = link(QStringLiteral("lblLinkData"), at(captionX, 2, captionWidth), [this] { pickDate(); });
    m_txtLisData = field(QStringLiteral("txtLisData"), at(fieldX, 2, 100), 10, {}, centre);
    m_lblRicarico = caption(QStringLiteral("lblRicarico"), at(285, 2, 105));
    m_txtRicarico = field(QStringLiteral("txtRicarico"), at(395, 2, 50), 4, keytag::Currency, centre);
    m_lblSconto = caption(QStringLiteral("lblSconto"), at(470, 2, 100));
    m_txtSconto = field(QStringLiteral("txtSconto"), at(575, 2, rightEdge - 575), 4, keytag::Currency, centre);

    // The currencies are chosen through the picker, which writes the chosen identifier into
    // the hidden field; the name shown follows the identifier.
    m_lblLinkValutaBase = link(QStringLiteral("lblLinkValutaBase"), at(captionX, 3, captionWidth),
                               [this] { pickCurrency(m_txtIDValutaBase); });
    m_lblLinkValutaBase->setText(uiText({"FINESTRE DEI PREZZI", "Valuta Base"}));
    m_txtLisValutaBase = readOnlyField(QStringLiteral("txtLisValutaBase"), at(fieldX, 3, 180), centre);
    m_txtLisValutaBase->setMaxLength(30);
    m_lblLinkValuta2 =
        link(QStringLiteral("lblLinkValuta2"), at(345, 3, 100), [this] { pickCurrency(m_txtIDValuta2); });
    m_lblLinkValuta2->setText(uiText({"FINESTRE DEI PREZZI", "Valuta 2"}));
    m_txtLisValuta2 = readOnlyField(QStringLiteral("txtLisValuta2"), at(450, 3, rightEdge - 450), centre);
    m_txtLisValuta2->setMaxLength(30);
    // The identifier fields sit under the name fields. They are read-only and hidden, so only a
    // picker or Init writes them.
    m_txtIDValutaBase = field(QStringLiteral("txtIDValutaBase"), at(fieldX, 3, 10), 10, {});
    m_txtIDValuta2 = field(QStringLiteral("txtIDValuta2"), at(450, 3, 10), 10, {});
    for (QLineEdit *hidden : {m_txtIDValutaBase, m_txtIDValuta2}) {
        hidden->setReadOnly(true);
        hidden->hide();
    }
    // textChanged also fires when Init sets the loaded identifier, so the name is filled on
    // opening as well as after a pick.
    connect(m_txtIDValutaBase, &QLineEdit::textChanged, this, [this](const QString &text) {
        followCurrency(text, m_txtLisValutaBase, QStringLiteral("IDValutaBase"));
    });
    connect(m_txtIDValuta2, &QLineEdit::textChanged, this, [this](const QString &text) {
        followCurrency(text, m_txtLisValuta2, QStringLiteral("IDValuta2"));
    });

    m_lblLinkLogo = link(QStringLiteral("lblLinkLogo"), at(captionX, 4, captionWidth), [this] { chooseLogo(); });
    m_txtLisLogo = field(QStringLiteral("txtLisLogo"), at(fieldX, 4, rightEdge - fieldX - 34), 255, {});
    // The scanner button sits right of the path field, which ends at 625 - 34 = 591; the button is
    // one pixel higher and two taller than the row.
    m_imgScan = pictureButton(QStringLiteral("imgScan"), QRect(rightEdge - 28, rowY(4) - 1, 28, 26), scannerIcon,
                              [this] { scanLogo(); });
    m_imgLogo = picturePreview(QStringLiteral("imgLogo"), QRect(fieldX, rowY(5), 200, 84));
    m_lblArrotondamento = caption(QStringLiteral("lblArrotondamento"), at(400, 5, 110));
    m_cboArrotondamento = roundingBox(QStringLiteral("cboArrotondamento"), at(515, 5, rightEdge - 515));
    // Each change to the path text reloads the preview from that file.
    connect(m_txtLisLogo, &QLineEdit::textChanged, this, &frmProprietaListino::showLogoFile);

    // The eleven item columns, in two columns of check box and name.
    const int headingTop = renameTop - 30;
    addPanel("shpTitoloSezione", QRect(captionX, headingTop, rightEdge - captionX, 22));
    m_lblRinomina = new QLabel(this);
    m_lblRinomina->setObjectName(QStringLiteral("lblRinomina"));
    m_lblRinomina->setGeometry(captionX + 7, headingTop, rightEdge - captionX - 14, 22);
    QPalette white = m_lblRinomina->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_lblRinomina->setPalette(white);
    // Example: i = 7 gives column 1, so x = 325 and y = 341 + 1 * 28 = 369.
    for (int i = 0; i < int(itemColumns.size()); ++i) {
        const int column = i / renameRows;
        const int x = column == 0 ? captionX : 325;
        const int y = renameTop + (i % renameRows) * 28;
        QCheckBox *check = checkBox("chkStampa", QRect(x, y, 140, 24));
        check->setProperty("index", i);
        m_chkStampa.append(check);
        // Left names are 150 wide; right names fill to the edge: 625 - 325 - 145 = 155.
        QLineEdit *name = field(QStringLiteral("txtRinomina"), QRect(x + 145, y, column == 0 ? 150 : rightEdge - x - 145, 24),
                                20, {});
        name->setProperty("index", i);
        m_txtRinomina.append(name);
        // Only the names are bound; the print flags are read in Init and written in save.
        bind(name, QString::fromUtf8(itemColumns[i].captionColumn), Binding::Text);
        selectAllOnEntry(name);
    }

    commandLabels("lblButtonSalva", "lblButtonAnnulla");

    bind(m_txtLisTitolo, QStringLiteral("strTitolo"), Binding::Text);
    bind(m_txtLisIntestazione, QStringLiteral("strIntestazione"), Binding::Text);
    bind(m_txtLisData, QStringLiteral("datData"), Binding::Date);
    bind(m_txtLisLogo, logoPathColumn, Binding::Text);
    bind(m_txtRicarico, QStringLiteral("curRicarico"), Binding::Money, FieldFormat::OneDecimal);
    bind(m_txtSconto, QStringLiteral("curSconto"), Binding::Money, FieldFormat::OneDecimal);
    for (QLineEdit *entered : {m_txtLisTitolo, m_txtLisIntestazione, m_txtLisData, m_txtRicarico, m_txtSconto})
        selectAllOnEntry(entered);
    limitDiscountOnExit(m_txtSconto);
}

void frmProprietaListino::Init(PriceListModel *model, const QString &key, int kind)
{
    m_model = model;
    // Any kind other than 2 is treated as a new list.
    m_kind = kind == 2 ? 2 : 1;
    m_key = key;

    m_lblTitolo->setText(uiText({"FINESTRA LISTINO", "Titolo"}));
    m_lblIntestazione->setText(uiText({"FINESTRA LISTINO", "Intestazione"}));
    m_lblLinkLogo->setText(uiText({"FINESTRA LISTINO", "Logo"}));
    m_lblRinomina->setText(uiText({"FINESTRA LISTINO", "Rinomina"}));
    m_lblLinkData->setText(uiText({"FINESTRA LISTINO", "Data"}));
    m_lblRicarico->setText(uiText({"FINESTRA VOCI LISTINO", "Ricarico"}) + QStringLiteral(" %"));
    m_lblSconto->setText(uiText({"FINESTRA VOCI LISTINO", "Sconto"}) + QStringLiteral(" %"));
    m_lblArrotondamento->setText(uiText({"ARROTONDAMENTO", "Arrotondamento"}));
    for (int i = 0; i < int(itemColumns.size()); ++i)
        m_chkStampa[i]->setText(uiText(itemColumns[i].defaultCaption));

    bool rowFound = false;
    if (m_kind == 1) {
        // A new list shows every column, under its default name.
        m_row = rows::newRow(listTable);
        showRow(QSqlRecord());
        for (int i = 0; i < int(itemColumns.size()); ++i) {
            m_chkStampa[i]->setChecked(true);
            m_txtRinomina[i]->setText(m_chkStampa[i]->text());
        }
        rowFound = true;
    } else {
        const std::optional<ParsedNodeKey> node = parseNodeKey(m_key);
        // A key that is not a list node leaves the id at 0.
        m_listId = node && node->kind == NodeKind::List ? node->id : 0;
        const auto loaded = rows::loadRow(m_db, listTable, listIdColumn, m_listId);
        // The outer test is whether loading succeeded; the inner one is whether a row was found.
        // Only then is the dialog filled and saving allowed.
        if (loaded && loaded.value()) {
            m_row = *loaded.value();
            m_asRead = m_row;
            // A tree opening or closing the list is no change to what this dialog shows.
            m_asRead.remove(m_asRead.indexOf(QStringLiteral("bolAperto")));
            rowFound = true;
            showRow(m_row);
            for (int i = 0; i < int(itemColumns.size()); ++i)
                m_chkStampa[i]->setChecked(rows::flag(m_row, QString::fromUtf8(itemColumns[i].flagColumn)));
            // A zero identifier leaves the field empty, so followCurrency finds no number and
            // looks nothing up.
            for (const auto &[field, column] : {std::pair{m_txtIDValutaBase, "IDValutaBase"}, std::pair{m_txtIDValuta2, "IDValuta2"}}) {
                const qint64 currency = rows::id(m_row, QString::fromLatin1(column));
                field->setText(currency != 0 ? QString::number(currency) : QString());
            }
            // The preview shows the logo file; when the file has gone, the stored logo.
            if (m_imgLogo->pixmap().isNull() && !rows::bytes(m_row, logoColumn).isEmpty()) {
                QPixmap stored;
                stored.loadFromData(rows::bytes(m_row, logoColumn));
                showPicture(m_imgLogo, stored);
            }
        }
        // The snapshot is taken after the fields are filled, so an untouched field compares equal
        // at save.
        m_openedBaseCurrency = m_txtIDValutaBase->text();
        m_openedSecondCurrency = m_txtIDValuta2->text();
        m_openedMarkup = readMoney(m_txtRicarico->text());
        m_openedDiscount = readMoney(m_txtSconto->text());
    }
    // For a new list this reads the rounding from the fresh row.
    showRounding(m_cboArrotondamento, rows::text(m_row, QStringLiteral("strArrotondamento")));

    finishInit(m_kind == 1 ? uiText({"FINESTRA LISTINO", "Titolo Nuovo"}) : uiText({"FINESTRA LISTINO", "Titolo Modifica"}),
               uiText({"FINESTRA LISTINO", "Sezione Proprietà"}), m_kind == 1 ? newListIcon : propertiesIcon);
    // A kind-2 dialog whose row was not found cannot save.
    enableSave(rowFound);
    m_txtLisTitolo->setFocus();
}

// Empty or non-numeric text, or an identifier with no currency name, leaves both the name field
// and m_row unchanged.
void frmProprietaListino::followCurrency(const QString &idText, QLineEdit *nameField, const QString &column)
{
    bool ok = false;
    const qint64 currency = idText.toLongLong(&ok);
    if (!ok)
        return;
    if (const std::optional<QString> name = rows::currencyName(m_db, currency)) {
        nameField->setText(*name);
        rows::set(m_row, column, QVariant::fromValue(qlonglong(currency)));
    }
}

// The picker writes into target; the textChanged connection does the rest.
void frmProprietaListino::pickCurrency(QLineEdit *target)
{
    frmSelezioneValuta picker(m_db, this);
    picker.Init(target);
    picker.exec();
}

// The calendar writes into m_txtLisData only on OK.
void frmProprietaListino::pickDate()
{
    frmCalendar calendar(this);
    calendar.Init(m_txtLisData);
    calendar.exec();
}

void frmProprietaListino::chooseLogo()
{
    const QString path = ChooseImageFile(this);
    // A file refused for its size leaves the path and the stored picture as they were.
    if (const Status fits = checkPictureFileSize(path); !fits) {
        services::messages().error(QStringLiteral("Brenzola"), fits.error());
    } else if (!path.isEmpty()) {
        m_txtLisLogo->setText(path);
        storeLogo(path);
    }
    // Called in every case, so the preview matches the path field even when the text did not
    // change and no textChanged fired.
    showLogoFile();
    if (!m_txtLisLogo->hasFocus())
        m_txtLisLogo->setFocus();
}

void frmProprietaListino::scanLogo()
{
    const QString path = AcquireScannerImage(this);
    if (!path.isEmpty()) {
        m_txtLisLogo->setText(path);
        // The path is also written straight into m_row here, as well as into the field.
        rows::set(m_row, logoPathColumn, path);
        storeLogo(path);
    }
    if (!m_txtLisLogo->hasFocus())
        m_txtLisLogo->setFocus();
}

void frmProprietaListino::storeLogo(const QString &path)
{
    const Result<bool> stored = LoadFileIntoField(m_row, logoColumn, path);
    if (!stored) {
        services::messages().error(QStringLiteral("Brenzola"), stored.error());
        return;
    }
    // setGenerated marks the logo column for inclusion when the record is written as SQL; a false
    // result leaves that flag untouched.
    if (stored.value())
        m_row.setGenerated(logoColumn, true);
}

void frmProprietaListino::showLogoFile()
{
    showPicture(m_imgLogo, pictureFile(m_txtLisLogo->text()));
}

// Each check returns before anything is written. The order is: rights, discount limits, trimmed
// title and heading, then the date, and only then the confirmation.
void frmProprietaListino::save()
{
    if (!userMayWrite())
        return;
    limitDiscounts();
    m_txtLisTitolo->setText(m_txtLisTitolo->text().trimmed());
    if (reportIfEmpty(m_txtLisTitolo->text(), uiText({"FINESTRA LISTINO", "Titolo"})))
        return;
    m_txtLisIntestazione->setText(m_txtLisIntestazione->text().trimmed());
    if (reportIfEmpty(m_txtLisIntestazione->text(), uiText({"FINESTRA LISTINO", "Intestazione"})))
        return;
    // The date is typed freely; something that is not a date is refused before anything is
    // asked or written. An empty field is a list without a date.
    if (!readListDate(m_txtLisData->text())) {
        services::messages().error(QStringLiteral("Brenzola [%1]").arg(uiText({"FINESTRA LISTINO", "Data"})),
                                   uiText({"ERRORI", "Formato"}));
        return;
    }
    if (!confirmSave())
        return;

    // The save works on a copy, so a failed insert or update leaves m_row as it was for another
    // try.
    QSqlRecord row = m_row;
    writeChangedFields(row);
    for (int i = 0; i < int(itemColumns.size()); ++i)
        rows::set(row, QString::fromUtf8(itemColumns[i].flagColumn), m_chkStampa[i]->isChecked());
    const std::optional<RoundingRule> chosenRule = chosenRounding(m_cboArrotondamento);
    // With no rounding chosen, the row keeps the rule it already holds.
    if (chosenRule)
        rows::set(row, QStringLiteral("strArrotondamento"), chosenRule->text());
    const QString title = m_txtLisTitolo->text();

    if (m_kind == 1) {
        // A new list has nothing to hand down to, and it is open in the pane from the start.
        rows::set(row, QStringLiteral("bolAperto"), true);
        // The new identifier comes back from the insert, and the model adds the list under it with
        // the title just saved.
        const Result<qint64> id = rows::insertWithFreeId(m_db, listTable, listIdColumn, row);
        if (!id) {
            reportFailure(id.status());
            return;
        }
        if (m_model)
            m_model->addList(id.value(), title);
        accept();
        return;
    }

    // The currencies are compared by identifier: another currency of the same name may have
    // another rate.
    const bool handDown = m_txtIDValutaBase->text() != m_openedBaseCurrency
        || m_txtIDValuta2->text() != m_openedSecondCurrency || readMoney(m_txtRicarico->text()) != m_openedMarkup
        || readMoney(m_txtSconto->text()) != m_openedDiscount || chosenRule;
    // The update compares against m_asRead. It is passed to repriceBelow as a callback that runs
    // on the database handed to it; without repricing it runs on m_db.
    const auto saveRow = [&](QSqlDatabase db) { return rows::update(db, listTable, listIdColumn, m_asRead, row); };
    // The rate is that of the second currency chosen now, not yet saved.
    const Status saved = handDown ? repriceBelow({RepricingStart::Kind::List, m_listId}, m_txtRicarico->text(),
                                                 m_txtSconto->text(), roundingInForce(m_cboArrotondamento),
                                                 rates::currencyRate(m_db, m_txtIDValuta2->text().toLongLong(),
                                                                     rates::repricingDefault),
                                                 saveRow)
                                  : saveRow(m_db);
    if (!saved) {
        reportFailure(saved);
        return;
    }
    // The list's node in the model takes the saved title.
    if (m_model)
        m_model->setNodeText(m_model->index(m_key), title);
    accept();
}

} // namespace brenzola
