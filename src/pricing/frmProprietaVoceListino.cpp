/*
 * Runs the properties dialog for one price-list item, whose six price inputs recalculate one
 * another as the user types. The constructor places fields on a fixed grid, binds them to item
 * columns, and connects user edits to recalculate. Init must follow: it picks the item, or the
 * level a new item goes under; applies the owning list's captions, visibility and currency rate;
 * reads the level's rounding rule; and shows the row. recalculate passes the price inputs, always
 * in priceFields order, to RecalculatePrices and writes back only what differs. save checks the
 * input and then inserts a new row or updates the existing one through the price history, in both
 * cases holding the rounding rule the prices were shown with.
 */
#include "pricing/frmProprietaVoceListino.h"

#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/Transaction.h"
#include "pricelist/ItemColumns.h"
#include "pricelist/NodeKey.h"
#include "pricelist/PriceListModel.h"
#include "pricing/Repricing.h"
#include "pricing/PriceHistory.h"
#include "pricing/RowStore.h"
#include "ui/KeyValidator.h"
#include "ui/PictureOperations.h"
#include "ui/Services.h"
#include "ui/WindowPictures.h"

#include <QDateTime>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace brenzola {

namespace {

constexpr int dialogWidth = 620;
constexpr int dialogHeight = 490;
constexpr int rowHeight = 24;
constexpr int captionX = 15;
constexpr int captionWidth = 130;
constexpr int percentX = 150;     // percentages, and the fields that start the left block
constexpr int amountX = 230;      // amounts, in one column under the cost
constexpr int resultCaptionX = 360;
constexpr int resultX = 490;
// The right edge of full-width fields is 620 - 15 = 605. Description and notes are therefore 455
// wide from x 150, and result fields are 115 wide from x 490.
constexpr int rightEdge = dialogWidth - 15;

constexpr int newItemIcon = 110;
constexpr int propertiesIcon = 107;
constexpr int scannerIcon = 138;

constexpr std::string_view itemTable = "tblVociListini";
constexpr std::string_view itemId = "IDVoceListino";
// Holds the picture bytes, while picturePathColumn holds the file path shown in the picture field.
const QString pictureColumn = QStringLiteral("oleImmagine");
const QString picturePathColumn = QStringLiteral("strImmagine");

int rowY(int row)
{
    // Row 9, where the preview starts, is at y 67 + 270 = 337. The preview's 110 pixels therefore
    // end at 447, inside the 490-high dialog.
    return 67 + row * 30;
}

QRect at(int x, int row, int width)
{
    return QRect(x, rowY(row), width, rowHeight);
}

QString columnName(const char *utf8)
{
    // Column names can hold non-ASCII letters, as strUnitàDiMisura does, so they are decoded as
    // UTF-8.
    return QString::fromUtf8(utf8);
}

} // namespace

frmProprietaVoceListino::frmProprietaVoceListino(QSqlDatabase db, QWidget *parent)
    : PropertyDialog(std::move(db), "frmProprietàVoceListino", help::itemProperties, QSize(dialogWidth, dialogHeight),
                     parent)
{
    sectionHeading(dialogWidth);
    const Qt::Alignment left = Qt::AlignLeft;
    const Qt::Alignment right = Qt::AlignRight;
    const Qt::Alignment centre = Qt::AlignHCenter;

    // Created in reading order, which is also the order of the Tab key.
    m_lblCodice = caption(QStringLiteral("lblLngCodice"), at(captionX, 0, captionWidth));
    m_txtCodice = field(QStringLiteral("txtVocCodice"), at(percentX, 0, 160), 16, keytag::Serial, left);
    m_lblUnitaDiMisura = caption(QStringLiteral("lblLngUnitàDiMisura"), at(resultCaptionX, 0, captionWidth - 5));
    m_txtUnitaDiMisura = field(QStringLiteral("txtVocUnitàDiMisura"), at(resultX, 0, 50), 3, keytag::UCase, centre);

    m_lblDescrizione = caption(QStringLiteral("lblLngDescrizione"), at(captionX, 1, captionWidth));
    m_txtDescrizione = field(QStringLiteral("txtVocDescrizione"), at(percentX, 1, rightEdge - percentX), 100, {}, left);

    // The prices as a small sheet: percentages on the left, amounts under the cost, and on
    // the right what each step gives.
    m_lblCosto = caption(QStringLiteral("lblLngCosto"), at(captionX, 2, captionWidth));
    m_txtCosto = field(QStringLiteral("txtVocCosto"), at(amountX, 2, 110), 9, keytag::Currency, right);

    m_lblAliquotaIVA = caption(QStringLiteral("lblLngAliquotaIVA"), at(captionX, 3, captionWidth));
    m_txtAliquotaIVA = field(QStringLiteral("txtVocAliquotaIVA"), at(percentX, 3, 60), 4, keytag::Currency, centre);

    m_lblRicarico = caption(QStringLiteral("lblLngRicarico"), at(captionX, 4, captionWidth));
    m_txtRicaricoPercentuale =
        field(QStringLiteral("txtVocRicaricoPercentuale"), at(percentX, 4, 60), 6, keytag::Currency, centre);
    m_lblPercent1 = caption(QStringLiteral("lblPercent1"), at(percentX + 63, 4, 14), false);
    m_lblPercent1->setText(QStringLiteral("%"));
    m_txtRicaricoImporto = field(QStringLiteral("txtVocRicaricoImporto"), at(amountX, 4, 110), 9, keytag::Currency, right);

    m_lblSconto = caption(QStringLiteral("lblLngSconto"), at(captionX, 5, captionWidth));
    m_txtScontoPercentuale =
        field(QStringLiteral("txtVocScontoPercentuale"), at(percentX, 5, 60), 5, keytag::Currency, centre);
    m_lblPercent2 = caption(QStringLiteral("lblPercent2"), at(percentX + 63, 5, 14), false);
    m_lblPercent2->setText(QStringLiteral("%"));
    m_txtScontoImporto = field(QStringLiteral("txtVocScontoImporto"), at(amountX, 5, 110), 9, keytag::Currency, right);

    // These two have no column of their own, so no list renames them.
    m_lblPrezzoConIVA = caption(QStringLiteral("lblPrezzoConIVA"), at(resultCaptionX, 3, captionWidth - 5));
    m_lblPrezzoConIVA->setText(uiText({"FINESTRE DEI PREZZI", "Prezzo Con IVA"}));
    m_txtPrezzoConIVA = readOnlyField(QStringLiteral("txtPrezzoConIVA"), at(resultX, 3, rightEdge - resultX), right);
    m_lblPrezzoConRicarico = caption(QStringLiteral("lblPrezzoConRicarico"), at(resultCaptionX, 4, captionWidth - 5));
    m_lblPrezzoConRicarico->setText(uiText({"FINESTRE DEI PREZZI", "Prezzo Con Ricarico"}));
    m_txtPrezzoConRicarico =
        readOnlyField(QStringLiteral("txtPrezzoConRicarico"), at(resultX, 4, rightEdge - resultX), right);
    m_lblPrezzoValutaBase = caption(QStringLiteral("lblLngPrezzoValutaBase"), at(resultCaptionX, 5, captionWidth - 5));
    m_txtPrezzoValutaBase =
        readOnlyField(QStringLiteral("txtVocPrezzoValutaBase"), at(resultX, 5, rightEdge - resultX), right);
    m_lblPrezzoValuta2 = caption(QStringLiteral("lblLngPrezzoValuta2"), at(resultCaptionX, 6, captionWidth - 5));
    m_txtPrezzoValuta2 = readOnlyField(QStringLiteral("txtVocPrezzoValuta2"), at(resultX, 6, rightEdge - resultX), right);
    // The two saved prices are read-only, but they carry the same currency key tag as the inputs.
    for (QLineEdit *result : {m_txtPrezzoValutaBase, m_txtPrezzoValuta2})
        result->setProperty(cKeyValidator::tagProperty, keytag::Currency.toString());
    // The selling price is what the whole sheet is for.
    QFont bold = m_txtPrezzoValutaBase->font();
    bold.setBold(true);
    m_txtPrezzoValutaBase->setFont(bold);

    // What the price was before the level's rounding rule made it end as the shop wants.
    m_lblNonArrotondato = caption(QStringLiteral("lblNonArrotondato"), at(captionX, 6, resultCaptionX - captionX - 10), false);
    // The label spans x 15 to 350, so right alignment ends its text 10 pixels before the result
    // captions at x 360.
    m_lblNonArrotondato->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_lblAnnotazioni = caption(QStringLiteral("lblLngAnnotazioni"), at(captionX, 7, captionWidth));
    m_txtAnnotazioni = field(QStringLiteral("txtVocAnnotazioni"), at(percentX, 7, rightEdge - percentX), 255, {}, left);

    // The picture column's caption is the link that chooses the picture file.
    m_lblImmagine = link(QStringLiteral("lblLngImmagine"), at(captionX, 8, captionWidth), [this] { choosePicture(); });
    // The path field stops 34 short of the edge, at x 571, leaving room for the scan button at
    // 577. The button is 2 pixels taller and starts 1 higher, so it frames the 24-high field.
    m_txtImmagine = field(QStringLiteral("txtVocImmagine"), at(percentX, 8, rightEdge - percentX - 34), 255, {}, left);
    m_imgScan = pictureButton(QStringLiteral("imgScan"), QRect(rightEdge - 28, rowY(8) - 1, 28, 26), scannerIcon,
                              [this] { scanPicture(); });

    m_imgImmagine = picturePreview(QStringLiteral("imgVocImmagine"), QRect(percentX, rowY(9), 200, 110));

    // Beside the picture, where the right-hand column of results ends.
    m_lblStorico = link(QStringLiteral("lblStoricoPrezzi"), at(resultCaptionX, 9, rightEdge - resultCaptionX),
                        [this] { showHistory(); });
    m_lblStorico->setText(uiText({"STORICO PREZZI", "Pulsante"}));

    commandLabels("lblBtnSalva", "lblBtnAnnulla");

    // The bindings connect fields to the columns used by showRow and writeChangedFields. The two
    // saved prices are bound as well, so their recalculated text follows the same path as the
    // inputs.
    bind(m_txtCodice, columnName("strCodice"), Binding::Text);
    bind(m_txtUnitaDiMisura, columnName("strUnitàDiMisura"), Binding::Text);
    bind(m_txtDescrizione, columnName("strDescrizione"), Binding::Text);
    bind(m_txtCosto, columnName("curCosto"), Binding::Money, FieldFormat::TwoDecimals);
    bind(m_txtAliquotaIVA, columnName("curAliquotaIVA"), Binding::Money, FieldFormat::GroupedTwoDecimals);
    bind(m_txtRicaricoPercentuale, columnName("curRicaricoPercentuale"), Binding::Money, FieldFormat::OneDecimal);
    bind(m_txtRicaricoImporto, columnName("curRicaricoImporto"), Binding::Money, FieldFormat::TwoDecimals);
    bind(m_txtScontoPercentuale, columnName("curScontoPercentuale"), Binding::Money, FieldFormat::OneDecimal);
    bind(m_txtScontoImporto, columnName("curScontoImporto"), Binding::Money, FieldFormat::TwoDecimals);
    bind(m_txtPrezzoValutaBase, columnName("curPrezzoValutaBase"), Binding::Money, FieldFormat::GroupedWhole);
    bind(m_txtPrezzoValuta2, columnName("curPrezzoValuta2"), Binding::Money, FieldFormat::GroupedTwoDecimals);
    bind(m_txtAnnotazioni, columnName("strAnnotazioni"), Binding::Text);
    bind(m_txtImmagine, picturePathColumn, Binding::Text);

    for (QLineEdit *entered : {m_txtCodice, m_txtUnitaDiMisura, m_txtDescrizione, m_txtCosto, m_txtAliquotaIVA,
                               m_txtRicaricoPercentuale, m_txtRicaricoImporto, m_txtScontoPercentuale, m_txtScontoImporto})
        selectAllOnEntry(entered);

    // Any change of path, whether typed or set by the picture buttons, reloads the preview from
    // the file.
    connect(m_txtImmagine, &QLineEdit::textChanged, this, &frmProprietaVoceListino::showPictureFile);

    // Text can change without a key release in the field (pasted from the menu, dropped,
    // pasted with the middle button): every such change recalculates as well, so that what
    // is shown is what is saved. The dialog's own writes are not edits and start nothing.
    for (const auto &[input, driving] : priceInputs())
        connect(input, &QLineEdit::textEdited, this, [this, driving] { recalculate(driving); });
}

std::array<std::pair<QLineEdit *, DrivingField>, 6> frmProprietaVoceListino::priceInputs() const
{
    // Pairs each price input with the DrivingField it stands for. The constructor's connections
    // and eventFilter both look fields up here.
    return {{
        {m_txtCosto, DrivingField::Costo},
        {m_txtAliquotaIVA, DrivingField::AliquotaIVA},
        {m_txtRicaricoPercentuale, DrivingField::RicaricoPercentuale},
        {m_txtRicaricoImporto, DrivingField::RicaricoImporto},
        {m_txtScontoPercentuale, DrivingField::ScontoPercentuale},
        {m_txtScontoImporto, DrivingField::ScontoImporto},
    }};
}

void frmProprietaVoceListino::Init(PriceListModel *model, int kind, const QString &key)
{
    m_model = model;
    // Any kind other than 2 means a new item, which is the opposite default of the level dialog.
    m_kind = kind == 2 ? 2 : 1;
    m_key = key;
    const std::optional<ParsedNodeKey> node = parseNodeKey(m_key);
    const QModelIndex shown = model ? model->reveal(m_key) : QModelIndex();
    const QString nodeText = shown.data().toString();

    // The level the item belongs to: a new item goes under the selected level, or beside
    // the selected item; an existing one is where its row says.
    std::optional<qint64> levelId;
    bool rowFound = false;
    if (m_kind == 2) {
        // A key that is not an item node gives id 0. If no row loads, Save stays disabled and the
        // history link stays hidden.
        m_itemId = node && node->kind == NodeKind::Item ? node->id : 0;
        const auto loaded = rows::loadRow(m_db, itemTable, itemId, m_itemId);
        if (loaded && loaded.value()) {
            m_row = *loaded.value();
            m_asRead = m_row;
            rowFound = true;
            levelId = rows::id(m_row, QStringLiteral("IDLivello"));
        }
    } else {
        m_row = rows::newRow(itemTable);
        if (node && node->kind == NodeKind::Level) {
            levelId = node->id;
        } else if (node && node->kind == NodeKind::Item) {
            // Beside an item, the tree parent gives the level when it is a level node. Otherwise
            // the level is read from the selected item's row.
            const std::optional<ParsedNodeKey> parent = PriceListModel::nodeOf(shown.parent());
            levelId = parent && parent->kind == NodeKind::Level ? std::optional(parent->id) : rows::levelOfItem(m_db, node->id);
        }
        // The level key is kept for save, which parses it back for IDLivello and adds the new node
        // under it.
        if (levelId)
            m_levelKey = makeNodeKey(NodeKind::Level, *levelId);
        // With neither a level nor an item selected, levelId stays empty and the new item cannot
        // be saved.
        rowFound = levelId.has_value();
    }

    // The list that owns the item gives the captions, the visible columns and the rate.
    std::optional<qint64> listId = model ? model->listIdOf(shown) : std::nullopt;
    // When the model cannot tell, the list comes from the level. If both fail, applyListColumns
    // receives 0.
    if (!listId && levelId)
        listId = rows::listOfLevel(m_db, *levelId);
    // The loop indexes this array by itemColumns, so the labels must follow the itemColumns order
    // and be no fewer. Defaults are set first, so any caption a list leaves empty keeps its
    // default.
    QLabel *const captions[] = {m_lblCodice,   m_lblDescrizione,      m_lblUnitaDiMisura, m_lblCosto,
                                m_lblAliquotaIVA, m_lblRicarico,      m_lblSconto,        m_lblPrezzoValutaBase,
                                m_lblPrezzoValuta2, m_lblAnnotazioni, m_lblImmagine};
    for (std::size_t i = 0; i < itemColumns.size(); ++i)
        captions[i]->setText(uiText(itemColumns[i].defaultCaption));
    m_listId = listId;
    applyListColumns(listId.value_or(0));
    // The rule is read once here. m_roundingLevel lets save check that the level still has this
    // rule.
    m_rounding = levelId ? roundingRuleAt(m_db, 0, *levelId) : RoundingRule();
    m_roundingLevel = levelId;

    // A new item shows an empty record, so its inputs start blank, while the list and rounding set
    // above still apply.
    showRow(m_kind == 2 ? m_row : QSqlRecord());
    // The preview shows the picture file; when the file has gone, the stored picture.
    if (m_imgImmagine->pixmap().isNull() && !rows::bytes(m_row, pictureColumn).isEmpty()) {
        QPixmap stored;
        stored.loadFromData(rows::bytes(m_row, pictureColumn));
        showPicture(m_imgImmagine, stored);
    }

    // Only an existing item that loaded gets the loaded texts; for a new item, recalculate always
    // uses exactly what is typed.
    m_loaded = m_kind == 2 && rowFound;
    if (m_loaded) {
        const std::array<QLineEdit *, 6> inputs = priceFields();
        // These columns are in the same order as priceFields, so index i names the same price in
        // both arrays.
        const char *const columns[] = {"curCosto", "curAliquotaIVA", "curRicaricoPercentuale", "curRicaricoImporto",
                                       "curScontoPercentuale", "curScontoImporto"};
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const QString column = columnName(columns[i]);
            m_loadedTexts[i] = inputs[i]->text();
            // For each price, two texts are kept: what showRow put in the field, and the stored
            // value as plain money text, empty when NULL. While the field still shows the loaded
            // text, recalculate uses the stored text, so the display format cannot change the
            // value used.
            m_storedTexts[i] = rows::isNull(m_row, column) ? QString() : plainMoneyText(rows::money(m_row, column));
        }
    }
    // The results follow from the cost and the percentages as stored. Working them out is no
    // change of the user's: an item opened and saved as it is stays as it was.
    showDerived([this] { recalculate(DrivingField::Costo); });

    finishInit(uiText({"FINESTRA VOCI LISTINO", "Titolo"}) + QStringLiteral(" [") + nodeText + u']',
               m_kind == 1 ? uiText({"FINESTRA VOCI LISTINO", "Nuovo"}) : uiText({"FINESTRA VOCI LISTINO", "Modifica"}),
               m_kind == 1 ? newItemIcon : propertiesIcon);
    // Without its row, or without a level to go under, there is nothing to save. A new item
    // has no history yet.
    enableSave(rowFound);
    // History is offered only for an item that loaded, because showHistory queries by m_itemId.
    setShown(m_lblStorico, m_loaded);
    m_txtCodice->setFocus();
}

void frmProprietaVoceListino::applyListColumns(qint64 listId)
{
    const auto list = rows::loadRow(m_db, "tblListini", "IDListino", listId);
    // Without a list row, captions and visibility keep their defaults and the repricing default
    // rate applies.
    if (!list || !list.value()) {
        m_rate = rates::repricingDefault;
        return;
    }
    const QSqlRecord &row = *list.value();
    // There is one group per itemColumns entry, in the same order. The caption comes first because
    // it is the widget that gets renamed, followed by every widget that is shown or hidden with
    // that column.
    const QList<QList<QWidget *>> groups = {
        {m_lblCodice, m_txtCodice},
        {m_lblDescrizione, m_txtDescrizione},
        {m_lblUnitaDiMisura, m_txtUnitaDiMisura},
        {m_lblCosto, m_txtCosto},
        {m_lblAliquotaIVA, m_txtAliquotaIVA},
        {m_lblRicarico, m_lblPercent1, m_txtRicaricoPercentuale, m_txtRicaricoImporto},
        {m_lblSconto, m_lblPercent2, m_txtScontoPercentuale, m_txtScontoImporto},
        {m_lblPrezzoValutaBase, m_txtPrezzoValutaBase},
        {m_lblPrezzoValuta2, m_txtPrezzoValuta2},
        {m_lblAnnotazioni, m_txtAnnotazioni},
        {m_lblImmagine, m_txtImmagine, m_imgImmagine},
    };
    for (std::size_t i = 0; i < itemColumns.size(); ++i) {
        const QString captionColumn = columnName(itemColumns[i].captionColumn);
        const QString flagColumn = columnName(itemColumns[i].flagColumn);
        // An empty caption or flag is skipped: the field keeps its default.
        if (!rows::isNull(row, captionColumn))
            static_cast<QLabel *>(groups[int(i)].front())->setText(rows::text(row, captionColumn));
        // A set flag shows the whole group and a cleared one hides it, so a percentage and its
        // amount always appear or vanish together.
        if (!rows::isNull(row, flagColumn)) {
            for (QWidget *widget : groups[int(i)])
                setShown(widget, rows::flag(row, flagColumn));
        }
    }
    // The rate is set on every call that finds the list row, whatever that row says about
    // captions.
    m_rate = rates::listSecondCurrencyRate(m_db, listId, rates::repricingDefault);
}

std::array<QLineEdit *, 6> frmProprietaVoceListino::priceFields() const
{
    return {m_txtCosto, m_txtAliquotaIVA, m_txtRicaricoPercentuale, m_txtRicaricoImporto, m_txtScontoPercentuale,
            m_txtScontoImporto};
}

void frmProprietaVoceListino::recalculate(DrivingField driving)
{
    const std::array<QLineEdit *, 6> inputs = priceFields();
    std::array<QString, 6> given;
    // Example: while the cost field shows exactly what Init put there, the stored cost text is
    // passed on. Once one character differs, the typed text is passed instead.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const QString text = inputs[i]->text();
        given[i] = m_loaded && text == m_loadedTexts[i] ? m_storedTexts[i] : text;
    }
    // The six values go in priceFields order, together with the driving field, the list rate and
    // the level's rounding rule.
    const RecalculatedPrices result =
        RecalculatePrices({given[0], given[1], given[2], given[3], given[4], given[5]}, driving, m_rate, m_rounding);
    const std::array<QString, 6> worked = {result.inputs.costo,           result.inputs.aliquotaIVA,
                                           result.inputs.ricaricoPercentuale, result.inputs.ricaricoImporto,
                                           result.inputs.scontoPercentuale,   result.inputs.scontoImporto};
    // An input is rewritten only where the arithmetic changed what it was given, so an
    // untouched one keeps its format and the field being typed in keeps its cursor.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Comparing with given rather than with the field text means an unedited loaded field
        // whose stored value comes back unchanged keeps its formatted text.
        if (worked[i] != given[i] && inputs[i]->text() != worked[i])
            inputs[i]->setText(worked[i]);
    }
    const std::pair<QLineEdit *, QString> shown[] = {
        {m_txtPrezzoConIVA, result.prezzoConIVA},
        {m_txtPrezzoConRicarico, result.prezzoConRicarico},
        {m_txtPrezzoValutaBase, result.prezzoValutaBase},
        {m_txtPrezzoValuta2, result.prezzoValuta2},
    };
    for (const auto &[edit, text] : shown) {
        // The read-only results are written only when their text differs from what is shown.
        if (edit->text() != text)
            edit->setText(text);
    }
    // With no unrounded price the label is cleared. Otherwise the template receives the unrounded
    // price and the rule's text.
    m_lblNonArrotondato->setText(result.prezzoNonArrotondato.isEmpty()
                                     ? QString()
                                     : uiText({"ARROTONDAMENTO", "Prima"}).arg(result.prezzoNonArrotondato, m_rounding.text()));
}

bool frmProprietaVoceListino::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        // Key events reach the focused field, so the field that receives the release is the
        // one the user is typing in; Tab's release lands in the field it moved to.
        for (const auto &[input, driving] : priceInputs()) {
            // Only the six price inputs react. A key release in any other field recalculates
            // nothing.
            if (watched == input) {
                recalculate(driving);
                break;
            }
        }
    }
    // Every event, key release or not, still goes on to PropertyDialog::eventFilter.
    return PropertyDialog::eventFilter(watched, event);
}

void frmProprietaVoceListino::choosePicture()
{
    const QString path = ChooseImageFile(this);
    // A file refused for its size leaves the path and the stored picture as they were.
    if (const Status fits = checkPictureFileSize(path); !fits) {
        services::messages().error(QStringLiteral("Brenzola"), fits.error());
    } else if (!path.isEmpty()) {
        m_txtImmagine->setText(path);
        storePicture(path);
    }
    // The preview is refreshed in every case, including after a refused file.
    showPictureFile();
    if (!m_txtImmagine->hasFocus())
        m_txtImmagine->setFocus();
}

void frmProprietaVoceListino::scanPicture()
{
    const QString path = AcquireScannerImage(this);
    // Only a returned path updates the field, the path column and the stored picture. An empty
    // result leaves all three unchanged.
    if (!path.isEmpty()) {
        m_txtImmagine->setText(path);
        rows::set(m_row, picturePathColumn, path);
        storePicture(path);
    }
    if (!m_txtImmagine->hasFocus())
        m_txtImmagine->setFocus();
}

void frmProprietaVoceListino::storePicture(const QString &path)
{
    // Loads the file's bytes into m_row's picture column. An error is shown and changes nothing
    // further.
    const Result<bool> stored = LoadFileIntoField(m_row, pictureColumn, path);
    if (!stored) {
        services::messages().error(QStringLiteral("Brenzola"), stored.error());
        return;
    }
    // A true result marks the column as generated, so it takes part in SQL built from the record.
    // A false result neither reports an error nor marks the column.
    if (stored.value())
        m_row.setGenerated(pictureColumn, true);
}

void frmProprietaVoceListino::showHistory()
{
    // Runs against m_itemId, which is set only for an existing item. The link that calls this is
    // hidden otherwise.
    const Result<QList<history::Entry>> entries = history::ofItem(m_db, m_itemId);
    if (!entries) {
        reportFailure(entries.status());
        return;
    }
    // The window is parented to the dialog and deleted when it closes. open() shows it
    // window-modal and returns at once.
    auto *window = new QDialog(this);
    window->setObjectName(QStringLiteral("frmStoricoPrezzi"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(uiText({"STORICO PREZZI", "Titolo"}) + QStringLiteral(" [") + m_txtDescrizione->text() + u']');
    auto *layout = new QVBoxLayout(window);
    // With no entries, a single label takes the table's place.
    if (entries->isEmpty()) {
        auto *none = new QLabel(uiText({"STORICO PREZZI", "Nessuna Variazione"}), window);
        none->setObjectName(QStringLiteral("lblNessunaVariazione"));
        layout->addWidget(none);
    } else {
        auto *table = new QTableWidget(int(entries->size()), 7, window);
        table->setObjectName(QStringLiteral("grdStoricoPrezzi"));
        table->setHorizontalHeaderLabels({uiText({"STORICO PREZZI", "Data"}), uiText({"STORICO PREZZI", "Utente"}),
                                          uiText({"STORICO PREZZI", "Costo Prima"}), uiText({"STORICO PREZZI", "Costo"}),
                                          uiText({"STORICO PREZZI", "Prezzo Prima"}), uiText({"STORICO PREZZI", "Prezzo"}),
                                          uiText({"STORICO PREZZI", "Origine"})});
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->verticalHeader()->hide();
        const QLocale locale = italianLocale();
        for (int r = 0; r < int(entries->size()); ++r) {
            const history::Entry &entry = entries->at(r);
            const QDateTime when = QDateTime::fromString(entry.date, Qt::ISODate);
            // Dates that parse as ISO are shown as day/month/year hours:minutes in the Italian
            // locale. Any other text is shown as stored.
            const QString cells[] = {when.isValid() ? locale.toString(when, QStringLiteral("dd/MM/yyyy HH:mm")) : entry.date,
                                     entry.user,
                                     twoDecimalText(entry.costBefore),
                                     twoDecimalText(entry.cost),
                                     twoDecimalText(entry.priceBefore),
                                     twoDecimalText(entry.price),
                                     history::originText(entry.origin)};
            for (int c = 0; c < 7; ++c) {
                auto *cell = new QTableWidgetItem(cells[c]);
                // Columns 2 to 5 hold the four amounts and are right-aligned.
                if (c >= 2 && c <= 5)
                    cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                table->setItem(r, c, cell);
            }
        }
        table->resizeColumnsToContents();
        table->horizontalHeader()->setStretchLastSection(true);
        layout->addWidget(table);
        // The width fits the columns plus 40 pixels, capped at 760. For example, a header 600 long
        // gives 640, and one 900 long gives 760.
        window->resize(std::min(760, table->horizontalHeader()->length() + 40), 300);
    }
    auto *close = new QPushButton(uiText({"PULSANTI", "Chiudi"}), window);
    close->setObjectName(QStringLiteral("btnChiudi"));
    connect(close, &QPushButton::clicked, window, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    window->open();
}

void frmProprietaVoceListino::showPictureFile()
{
    showPicture(m_imgImmagine, pictureFile(m_txtImmagine->text()));
}

void frmProprietaVoceListino::save()
{
    // Checks run in this order and stop at the first failure: permission, a code, a description,
    // then confirmation. Nothing is written before the last check passes.
    if (!userMayWrite())
        return;
    // The required fields are named by their default captions, whatever the list calls them.
    if (reportIfEmpty(m_txtCodice->text(), uiText({"FINESTRA VOCI LISTINO", "Codice"})))
        return;
    if (reportIfEmpty(m_txtDescrizione->text(), uiText({"FINESTRA VOCI LISTINO", "Descrizione"})))
        return;
    if (!confirmSave())
        return;

    // Edits go on a copy of m_row, so a failed save leaves the loaded row and the open dialog as
    // they were.
    QSqlRecord row = m_row;
    writeChangedFields(row);
    const QString description = m_txtDescrizione->text();
    // The prices shown were rounded by the level's rule as the window read it; another user
    // may have given the level another rule since.
    const auto sameRounding = [this](Transaction &transaction) {
        // With no level known there is no rule to hold, and a default Status is returned.
        return m_roundingLevel ? holdRoundingRule(transaction, *m_roundingLevel, m_rounding) : Status();
    };
    if (m_kind == 1) {
        const std::optional<ParsedNodeKey> level = parseNodeKey(m_levelKey);
        // The level comes from m_levelKey set in Init. A key that does not parse gives 0.
        rows::set(row, QStringLiteral("IDLivello"), QVariant::fromValue(qlonglong(level ? level->id : 0)));
        // The insert also receives the list id and the rounding check, which is handed the
        // insert's transaction.
        const Result<qint64> id = rows::insertWithFreeId(m_db, itemTable, itemId, row, m_listId, sameRounding);
        if (!id) {
            reportFailure(id.status());
            return;
        }
        // The new node goes under the level, not under m_key, which may be a sibling item.
        if (m_model)
            m_model->addNode(m_model->index(m_levelKey), NodeKind::Item, id.value(), description);
    } else {
        // The update receives the row as loaded in m_asRead, the edited copy and the rounding
        // check.
        if (const Status updated = history::updateItem(m_db, m_asRead, row, sameRounding); !updated) {
            reportFailure(updated);
            return;
        }
        if (m_model)
            m_model->setNodeText(m_model->index(m_key), description);
    }
    // Both branches reach this point only after a successful write.
    accept();
}

} // namespace brenzola
