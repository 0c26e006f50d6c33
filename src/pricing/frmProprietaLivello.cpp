/*
 * Runs the properties dialog for one price-list level, either an existing level or a new one. The
 * constructor lays caption and field pairs on a fixed grid and binds the description, markup,
 * discount and notes fields to columns of the level row. Init must be called before the dialog is
 * used: it turns the node key into a level or a parent list, loads or prepares the row, takes
 * captions from the owning list, and enables Save only when it found something to save to. save
 * either inserts a new level and adds its node, or hands markup, discount and rounding down
 * through repriceBelow, which also updates the level row through its callback, and then renames
 * the node.
 */
#include "pricing/frmProprietaLivello.h"

#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "pricelist/NodeKey.h"
#include "pricelist/PriceListModel.h"
#include "pricing/Repricing.h"
#include "pricing/RowStore.h"
#include "ui/KeyValidator.h"

#include <QLabel>
#include <QLineEdit>

namespace brenzola {

namespace {

constexpr int dialogWidth = 440;
constexpr int dialogHeight = 240;
constexpr int captionX = 15;
constexpr int captionWidth = 120;
constexpr int fieldX = 140;
// The field column runs from x 140 to a 15-pixel right margin: 440 - 15 - 140 gives 285.
constexpr int fieldWidth = dialogWidth - 15 - fieldX;
constexpr int propertiesIcon = 107;

constexpr std::string_view levelTable = "tblLivelli";
constexpr std::string_view levelIdColumn = "IDLivello";

// Rows are 30 pixels apart starting at y 67, and each is 24 high, so row 2 spans y 127 to 151.
QRect at(int x, int row, int width)
{
    return QRect(x, 67 + row * 30, width, 24);
}

} // namespace

frmProprietaLivello::frmProprietaLivello(QSqlDatabase db, QWidget *parent)
    : PropertyDialog(std::move(db), "frmProprietàLivello", help::levelProperties, QSize(dialogWidth, dialogHeight),
                     parent)
{
    sectionHeading(dialogWidth);

    m_lblDescrizione = caption(QStringLiteral("lblLngDescrizione"), at(captionX, 0, captionWidth));
    m_txtDescrizione = field(QStringLiteral("txtDescrizione"), at(fieldX, 0, fieldWidth), 50, {});

    m_lblRicarico = caption(QStringLiteral("lblLngRicarico"), at(captionX, 1, captionWidth));
    m_txtRicarico = field(QStringLiteral("txtRicarico"), at(fieldX, 1, 60), 4, keytag::Currency, Qt::AlignHCenter);
    // Markup and discount fields are 60 wide at x 140. The percent sign follows at 204, the
    // rounding caption at 230 and the rounding box at 345, whose width of 285 - 205 = 80 reaches
    // the same right edge as the full-width fields.
    caption(QStringLiteral("lblRicaricoPercent"), at(fieldX + 64, 1, 16), false)->setText(QStringLiteral("%"));
    m_lblArrotondamento = caption(QStringLiteral("lblArrotondamento"), at(fieldX + 90, 1, 110));
    m_cboArrotondamento = roundingBox(QStringLiteral("cboArrotondamento"), at(fieldX + 205, 1, fieldWidth - 205));

    m_lblSconto = caption(QStringLiteral("lblLngSconto"), at(captionX, 2, captionWidth));
    m_txtSconto = field(QStringLiteral("txtSconto"), at(fieldX, 2, 60), 4, keytag::Currency, Qt::AlignHCenter);
    caption(QStringLiteral("lblScontoPercent"), at(fieldX + 64, 2, 16), false)->setText(QStringLiteral("%"));

    m_lblAnnotazioni = caption(QStringLiteral("lblLngAnnotazioni"), at(captionX, 3, captionWidth));
    m_txtAnnotazioni = field(QStringLiteral("txtAnnotazioni"), at(fieldX, 3, fieldWidth), 255, {});

    commandLabels("lblBtnSalva", "lblBtnAnnulla");

    // Each binding ties a field to a column of the row given to showRow and read back by
    // writeChangedFields in save. Markup and discount use the one-decimal money format.
    bind(m_txtDescrizione, QStringLiteral("strDescrizione"), Binding::Text);
    bind(m_txtRicarico, QStringLiteral("curRicarico"), Binding::Money, FieldFormat::OneDecimal);
    bind(m_txtSconto, QStringLiteral("curSconto"), Binding::Money, FieldFormat::OneDecimal);
    bind(m_txtAnnotazioni, QStringLiteral("strAnnotazioni"), Binding::Text);
    for (QLineEdit *entered : {m_txtDescrizione, m_txtRicarico, m_txtSconto})
        selectAllOnEntry(entered);
    limitDiscountOnExit(m_txtSconto);
}

void frmProprietaLivello::Init(PriceListModel *model, int kind, const QString &key)
{
    m_model = model;
    // Any kind other than 1 is treated as 2, which edits an existing level.
    m_kind = kind == 1 ? 1 : 2;
    m_key = key;
    const std::optional<ParsedNodeKey> node = parseNodeKey(m_key);
    // A null model gives an empty index, so the title shows an empty node text. A key that does
    // not parse leaves node empty, and each use below checks node before reading it.
    const QModelIndex shown = model ? model->reveal(m_key) : QModelIndex();
    const QString nodeText = shown.data().toString();

    // 0 until the list is known: identifiers start at 1.
    qint64 listId = model ? model->listIdOf(shown).value_or(0) : 0;
    bool rowFound = false;
    if (m_kind == 2) {
        // A key that is not a level node gives id 0, which the comment above says no row can have,
        // so Save stays disabled.
        m_levelId = node && node->kind == NodeKind::Level ? node->id : 0;
        const auto loaded = rows::loadRow(m_db, levelTable, levelIdColumn, m_levelId);
        if (loaded && loaded.value()) {
            m_row = *loaded.value();
            m_asRead = m_row;
            rowFound = true;
            // When the model does not know the list, the loaded row's IDListino supplies it for
            // the captions and the rate.
            if (listId == 0)
                listId = rows::id(m_row, QStringLiteral("IDListino"));
        }
    } else {
        // A new level hangs from the selected level, or directly from the selected list.
        m_row = rows::newRow(levelTable);
        if (node && node->kind == NodeKind::List)
            listId = node->id;
        else if (node && node->kind == NodeKind::Level && listId == 0)
            listId = rows::listOfLevel(m_db, node->id).value_or(0);
        // Under a list the new level is top-level, with upper level 0. Under a level, that level
        // becomes its parent. The inherited rounding rule is read for this list and parent.
        const qint64 upper = node && node->kind == NodeKind::Level ? node->id : 0;
        rows::set(m_row, QStringLiteral("IDListino"), QVariant::fromValue(qlonglong(listId)));
        rows::set(m_row, QStringLiteral("IDLivelloSuperiore"), QVariant::fromValue(qlonglong(upper)));
        rows::set(m_row, QStringLiteral("strArrotondamento"), roundingRuleAt(m_db, listId, upper).text());
        // A new level can be saved only when a list was found and the selected node is a list or a
        // level, not an item.
        rowFound = listId != 0 && node && node->kind != NodeKind::Item;
    }

    // The captions are the names the list gives its columns; an empty name keeps the default.
    const std::pair<QLabel *, std::pair<const char *, UiString>> captions[] = {
        {m_lblDescrizione, {"strDescrizione", UiString("FINESTRA VOCI LISTINO", "Descrizione")}},
        {m_lblRicarico, {"strRicarico", UiString("FINESTRA VOCI LISTINO", "Ricarico")}},
        {m_lblSconto, {"strSconto", UiString("FINESTRA VOCI LISTINO", "Sconto")}},
    };
    // When no list row loads, every caption below falls back to its default text.
    const auto list = rows::loadRow(m_db, "tblListini", "IDListino", listId);
    for (const auto &[label, source] : captions) {
        const QString column = QString::fromUtf8(source.first);
        const bool named = list && list.value() && !rows::isNull(*list.value(), column);
        label->setText(named ? rows::text(*list.value(), column) : uiText(source.second));
    }
    m_lblAnnotazioni->setText(uiText({"FINESTRA AGENDA INTERNET", "Note"}));
    m_lblArrotondamento->setText(uiText({"ARROTONDAMENTO", "Arrotondamento"}));
    // A new level starts with the rule of what it hangs from, as it takes its percentages
    // at the next hand-down.
    showRounding(m_cboArrotondamento, rows::text(m_row, QStringLiteral("strArrotondamento")));
    // The rate is kept for the hand-down in save. It is the list's second-currency rate, or the
    // repricing default.
    m_rate = rates::listSecondCurrencyRate(m_db, listId, rates::repricingDefault);

    // A new level shows an empty record, so its fields start blank.
    showRow(m_kind == 2 ? m_row : QSqlRecord());

    finishInit(uiText({"FINESTRA LIVELLO", "Titolo"}) + QStringLiteral(" [") + nodeText + u']',
               uiText({"FINESTRA LIVELLO", "Modifica"}), propertiesIcon);
    enableSave(rowFound);
    m_txtDescrizione->setFocus();
}

void frmProprietaLivello::save()
{
    // Checks run in this order and any failure returns before anything is written: permission, the
    // discount limit, a non-empty description, then the user's confirmation.
    if (!userMayWrite())
        return;
    limitDiscounts();
    if (reportIfEmpty(m_txtDescrizione->text(), uiText({"FINESTRA VOCI LISTINO", "Descrizione"})))
        return;
    if (!confirmSave())
        return;

    // Edits go on a copy, so a failed save leaves m_row as loaded and the dialog open for another
    // try.
    QSqlRecord row = m_row;
    writeChangedFields(row);
    // The box overrides the row's rule only when it yields a rule. Otherwise the loaded or
    // inherited rule stays.
    if (const std::optional<RoundingRule> chosen = chosenRounding(m_cboArrotondamento))
        rows::set(row, QStringLiteral("strArrotondamento"), chosen->text());
    const QString description = m_txtDescrizione->text();
    if (m_kind == 1) {
        // A new level has nothing below it to hand anything down to.
        const Result<qint64> id = rows::insertWithFreeId(m_db, levelTable, levelIdColumn, row);
        if (!id) {
            reportFailure(id.status());
            return;
        }
        // The new node goes under m_key, the list or level that was selected.
        if (m_model)
            m_model->addNode(m_model->index(m_key), NodeKind::Level, id.value(), description);
        accept();
        return;
    }

    // The hand-down runs on every save, changed percentages or not, and the level's own row is
    // saved with it, all or nothing.
    const Status saved = repriceBelow({RepricingStart::Kind::Level, m_levelId}, m_txtRicarico->text(),
                                      m_txtSconto->text(), roundingInForce(m_cboArrotondamento), m_rate,
                                      [&](QSqlDatabase db) { return rows::update(db, levelTable, levelIdColumn, m_asRead, row); });
    // The hand-down starts from this level's id and uses the typed markup and discount, the rule
    // in force in the box and the stored rate. The update is checked against m_asRead.
    if (!saved) {
        reportFailure(saved);
        return;
    }
    // The node is renamed and the dialog closed only after the whole save succeeds.
    if (m_model)
        m_model->setNodeText(m_model->index(m_key), description);
    accept();
}

} // namespace brenzola
