/*
 * Plans and applies the import of a supplier's rows into one level of a price list. planRows
 * matches each row to the list's items by code, marks the row new, changed, unchanged or refused,
 * and prices every row that is not unchanged with its level's rounding rule. plan runs it without
 * locking. apply first locks the list inside a transaction, plans again, and refuses to go on if
 * the result differs from the preview. It then inserts new items through a NewItemWriter, updates
 * changed ones through writeRepricedRows, records the price history and commits. The texts shown
 * to the user for counts, rows and decimal marks are built here too.
 */
#include "supplier/SupplierImport.h"

#include "core/Database.h"
#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "pricing/PriceHistory.h"
#include "pricing/Repricing.h"
#include "pricing/RepricedRows.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <vector>

namespace brenzola::supplier {

namespace {

// The widths of the item's columns: a longer text would be cut by the store, so such a row
// is refused rather than changed behind the user's back.
constexpr int codeWidth = 16;
// The description width is enforced only when the description is written, and the same holds for
// the unit width; the code width is checked on every row.
constexpr int descriptionWidth = 100;
constexpr int unitWidth = 3;
// Rows written between two looks at the cancel flag and two progress reports.
constexpr int rowsPerStep = 500;

QString q(std::string_view name) { return schema::quoted(name); }

// An item of the list as read for matching. Cost, VAT and price stay optional so that a stored
// null differs from zero in the unchanged test. A null markup or discount becomes zero.
struct StoredItem {
    qint64 id = 0;
    qint64 levelId = 0;
    QString description;
    QString unit;
    std::optional<Money> cost;
    std::optional<Money> vat;
    std::optional<Money> price;
    Money markup;
    Money discount;
};

// Amounts are stored as integer units; a database null gives no value rather than zero.
std::optional<Money> moneyOf(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return Money::fromUnits(value.toLongLong());
}

// The item columns an import writes besides the identifier, the level and the code, in the
// order their values are bound.
constexpr std::string_view writtenColumns[] = {
    "curCosto",           "curAliquotaIVA",      "curRicaricoPercentuale", "curRicaricoImporto", "curScontoPercentuale",
    "curScontoImporto",   "curPrezzoValutaBase", "curPrezzoValuta2",       "strDescrizione",     "strUnitàDiMisura",
};

// Quotes each name with schema::quoted and joins the results with commas, for the fixed leading
// columns of an insert.
QString quotedList(std::initializer_list<std::string_view> names)
{
    QStringList quoted;
    for (std::string_view name : names)
        quoted.append(q(name));
    return quoted.join(QStringLiteral(", "));
}

QString textOf(const Row &row, int column)
{
    // A negative column means the field is unmapped and gives an empty text. Trimming lets " A1 "
    // match the stored code "A1".
    return column >= 0 ? row.text(column).trimmed() : QString();
}

// The abbreviations Italian price lists use for the units suppliers write out, by the word
// without accents in lower case; a unit not here is cut to its first three letters.
QString unitAbbreviation(const QString &unit)
{
    // Gives an empty text for any spelling not in the table; planRows then cuts the unit itself
    // and warns. The lookup is on the whole trimmed text, so "Confezioni" gives "CF" but "pezzi
    // 10" finds nothing.
    static const QHash<QString, QString> known = [] {
        const std::pair<const char *, const char *> words[] = {
            {"confezione", "CF"}, {"confezioni", "CF"}, {"conf", "CF"},        {"conf.", "CF"},
            {"paio", "PA"},       {"paia", "PA"},       {"rotolo", "RT"},      {"rotoli", "RT"},
            {"pezzo", "PZ"},      {"pezzi", "PZ"},      {"litro", "LT"},       {"litri", "LT"},
            {"metro", "MT"},      {"metri", "MT"},      {"chilogrammo", "KG"}, {"chilogrammi", "KG"},
            {"chilo", "KG"},      {"chili", "KG"},      {"scatola", "SC"},     {"scatole", "SC"},
            {"busta", "BS"},      {"buste", "BS"},      {"cartone", "CT"},     {"cartoni", "CT"},
        };
        QHash<QString, QString> table;
        for (const auto &[spelling, abbreviation] : words)
            table.insert(QString::fromLatin1(spelling), QString::fromLatin1(abbreviation));
        return table;
    }();
    QString plain;
    for (const QChar c : unit.trimmed().normalized(QString::NormalizationForm_D).toLower()) {
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c;
    }
    return known.value(plain);
}

} // namespace

// A workbook number cell keeps its shown text and takes its value from the stored number, rounded
// to four decimals by tryRound4. A text cell is parsed with the column's decimal mark. An unmapped
// column or a missing cell gives a default Amount.
Amount amountOf(const Row &row, int column, QChar decimal)
{
    const Cell *cell = column >= 0 ? row.cell(column) : nullptr;
    if (!cell)
        return {};
    if (cell->isNumber)
        return {cell->text, tryRound4(cell->number)};
    const QString text = cell->text.trimmed();
    return {text, text.isEmpty() ? std::nullopt : parseNumber(text, decimal)};
}

// Only texts that read as numbers at all have a say, so a heading or "n.d." cannot decide it.
ColumnDecimal decimalOf(const Table &table, const Mapping &mapping, int column, int firstRow)
{
    if (column < 0)
        return {};
    // A mark the user chose in the mapping overrides anything the column's texts suggest.
    if (!mapping.decimal.isNull())
        return {mapping.decimal, DecimalSource::Chosen};
    QStringList numbers;
    for (qsizetype i = firstRow; i < table.rows.size(); ++i) {
        const Cell *cell = table.rows.at(i).cell(column);
        // Workbook number cells are left out, since they carry their value already; a text counts
        // only if parseNumber reads it with its default mark.
        if (cell && !cell->isNumber && parseNumber(cell->text))
            numbers.append(cell->text);
    }
    // A null mark means the samples did not settle which mark is decimal.
    if (const QChar told = decimalSeparatorOf(numbers); !told.isNull())
        return {told, DecimalSource::Column};
    // When the column cannot tell, the table as a whole decides through assumedDecimal.
    return {assumedDecimal(table), DecimalSource::Assumed};
}

namespace {

// The eight amounts in the order of the first eight writtenColumns. Both writers rely on this
// order: RowWriter binds them in this order, and ArrayWriter fills its eight amount arrays by this
// index.
QList<qint64> amountsOf(const RepricedItem &p)
{
    return {p.curCosto.units(),
            p.curAliquotaIVA.units(),
            p.curRicaricoPercentuale.units(),
            p.curRicaricoImporto.units(),
            p.curScontoPercentuale.units(),
            p.curScontoImporto.units(),
            p.curPrezzoValutaBase.units(),
            p.curPrezzoValuta2.units()};
}

// The names come in the same order as writtenColumns, so both insert statements list the columns
// in the order the values are bound.
QStringList writtenNames()
{
    QStringList names;
    for (std::string_view name : writtenColumns)
        names.append(q(name));
    return names;
}

// Where the new items go: a statement per row, or rows gathered into arrays. Changed items
// are repriced rows like any other and go through writeRepricedRows.
class NewItemWriter {
public:
    // The order of calls is prepare once, add for each new row, and flush between steps and once
    // at the end.
    virtual ~NewItemWriter() = default;
    virtual Status prepare() = 0;
    virtual Status add(const PlannedRow &row, qint64 id, const RepricedItem &priced) = 0;
    // Writes whatever is gathered.
    virtual Status flush() = 0;
};

// One prepared statement per row: the engine's own cost per row is small, and a failing row
// is named exactly.
class RowWriter final : public NewItemWriter {
public:
    explicit RowWriter(QSqlDatabase db) : m_insert(db) {}

    Status prepare() override
    {
        const QStringList written = writtenNames();
        // Three leading placeholders plus one per written column give 13 in all. add binds them in
        // exactly this order: id, level, code, the eight amounts, description, unit.
        const QString insertSql = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?, ?%4)")
                                      .arg(q("tblVociListini"), quotedList({"IDVoceListino", "IDLivello", "strCodice"}),
                                           written.join(QStringLiteral(", ")),
                                           QStringLiteral(", ?").repeated(written.size()));
        if (!m_insert.prepare(insertSql))
            return Status::failure(database::errorText(m_insert));
        return {};
    }

    Status add(const PlannedRow &row, qint64 id, const RepricedItem &priced) override
    {
        m_insert.addBindValue(id);
        m_insert.addBindValue(row.levelId);
        m_insert.addBindValue(row.code);
        for (qint64 amount : amountsOf(priced))
            m_insert.addBindValue(amount);
        m_insert.addBindValue(row.description);
        m_insert.addBindValue(row.unit);
        if (!m_insert.exec()) {
            // An error that concerns the whole statement is given as it is; any other is prefixed
            // with the row's line and code by rowText.
            if (database::failedAsAWhole(m_insert))
                return Status::failure(database::errorText(m_insert));
            return Status::failure(rowText(row.line, row.code, database::errorText(m_insert)));
        }
        return {};
    }

    Status flush() override { return {}; }

private:
    QSqlQuery m_insert;
};

// A server pays a round trip per statement: rows go in as one array per column, through
// unnest, a few hundred at a time.
class ArrayWriter final : public NewItemWriter {
public:
    explicit ArrayWriter(QSqlDatabase db) : m_db(std::move(db)) {}

    Status prepare() override { return {}; }

    // Only gathers the row in memory; nothing reaches the database until flush, so a failure is
    // reported for a whole batch by its range of lines.
    Status add(const PlannedRow &row, qint64 id, const RepricedItem &priced) override
    {
        m_batch.ids.append(id);
        m_batch.levels.append(row.levelId);
        m_batch.codes.append(row.code);
        const QList<qint64> amounts = amountsOf(priced);
        for (qsizetype i = 0; i < amounts.size(); ++i)
            m_batch.amounts[std::size_t(i)].append(amounts.at(i));
        m_batch.descriptions.append(row.description);
        m_batch.units.append(row.unit);
        m_batch.lines.append(row.line);
        return {};
    }

    Status flush() override
    {
        if (m_batch.ids.isEmpty())
            return {};
        // Each column travels as one array literal cast to a typed array. unnest over several
        // arrays yields one row per index, so element i of every array forms row i. The 13 arrays
        // follow the column list: ids, levels, codes, the eight amounts, descriptions, units.
        const QString bigints = QStringLiteral("CAST(? AS bigint[])");
        const QString strings = QStringLiteral("CAST(? AS text[])");
        QStringList arrays{bigints, bigints, strings};
        QVariantList values{integers(m_batch.ids), integers(m_batch.levels), texts(m_batch.codes)};
        for (const QList<qint64> &column : m_batch.amounts) {
            arrays << bigints;
            values << integers(column);
        }
        arrays << strings << strings;
        values << texts(m_batch.descriptions) << texts(m_batch.units);

        const QString sql = QStringLiteral("INSERT INTO %1 (%2, %3) SELECT * FROM unnest(%4)")
                                .arg(q("tblVociListini"), quotedList({"IDVoceListino", "IDLivello", "strCodice"}),
                                     writtenNames().join(QStringLiteral(", ")), arrays.join(QStringLiteral(", ")));
        // The first and last lines are taken before the reset empties the batch; they give the
        // range of lines the failure message names.
        const int first = m_batch.lines.constFirst();
        const int last = m_batch.lines.constLast();
        // The batch is emptied before the statement runs, so the next batch starts fresh.
        m_batch = Batch();
        if (Status s = sql::execute(m_db, sql, values); !s)
            return Status::failure(uiText({"FINESTRA IMPORTAZIONE", "Righe"}).arg(first).arg(last).arg(s.error()));
        return {};
    }

private:
    struct Batch {
        QList<qint64> ids;
        QList<qint64> levels;
        QStringList codes;
        std::array<QList<qint64>, 8> amounts;
        QStringList descriptions;
        QStringList units;
        QList<int> lines;
    };

    static QString integers(const QList<qint64> &values)
    {
        // Builds an array literal such as "{1,2,3}"; flush never calls this on an empty batch,
        // because it returns early.
        QString array = QStringLiteral("{");
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i)
                array += u',';
            array += QString::number(values.at(i));
        }
        return array + u'}';
    }

    // Every element quoted, so that no text can end the array or a neighbour early.
    static QString texts(const QStringList &values)
    {
        QString array = QStringLiteral("{");
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i)
                array += u',';
            QString element = values.at(i);
            element.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
            array += u'"' + element + u'"';
        }
        return array + u'}';
    }

    QSqlDatabase m_db;
    Batch m_batch;
};

} // namespace

int Plan::count(Outcome outcome) const
{
    return int(std::count_if(rows.cbegin(), rows.cend(), [outcome](const PlannedRow &row) { return row.outcome == outcome; }));
}

bool Plan::sameRowsAs(const Plan &other) const
{
    // Compares every planned field a preview shows, so any difference in outcome, reason, texts,
    // ids or amounts counts as a change.
    const auto same = [](const PlannedRow &a, const PlannedRow &b) {
        return a.line == b.line && a.outcome == b.outcome && a.reason == b.reason && a.code == b.code
            && a.description == b.description && a.unit == b.unit && a.itemId == b.itemId && a.levelId == b.levelId
            && a.oldCost == b.oldCost && a.newCost == b.newCost && a.vat == b.vat && a.oldPrice == b.oldPrice
            && a.newPrice == b.newPrice && a.markupPercent == b.markupPercent && a.discountPercent == b.discountPercent;
    };
    // The rate and list must match as well. The four-iterator std::equal also requires both plans
    // to have the same number of rows.
    return rate == other.rate && listId == other.listId
        && std::equal(rows.cbegin(), rows.cend(), other.rows.cbegin(), other.rows.cend(), same);
}

QString cancelledText()
{
    return uiText({"FINESTRA IMPORTAZIONE", "Annullata"});
}

QString changedSincePreviewText()
{
    return uiText({"IMPORTAZIONE LISTINI", "Cambiato"});
}

QString countText(Outcome outcome, int count)
{
    switch (outcome) {
    case Outcome::New:
        return uiText({"FINESTRA IMPORTAZIONE", "Nuove"}).arg(count);
    case Outcome::Changed:
        return uiText({"FINESTRA IMPORTAZIONE", "Modificate"}).arg(count);
    case Outcome::Unchanged:
        return uiText({"FINESTRA IMPORTAZIONE", "Invariate"}).arg(count);
    case Outcome::Refused:
        return uiText({"FINESTRA IMPORTAZIONE", "Rifiutate"}).arg(count);
    }
    // Reached only for a value outside the four outcomes.
    return QString();
}

QString rowText(int line, const QString &code, const QString &what)
{
    return uiText({"FINESTRA IMPORTAZIONE", "Riga Codice"}).arg(line).arg(code, what);
}

namespace {

// The plan, with the list's items locked until the transaction ends when it is made to be
// written: another user's save of an item from its dialog then waits, and finds the item
// changed, instead of the import writing over it with what it read before.
Result<Plan> planRows(QSqlDatabase db, qint64 levelId, const Table &table, const Mapping &mapping, bool forWriting)
{
    const QList<Row> &rows = table.rows;
    // A column of -1 is unmapped; without a code and a cost no row can be matched or priced.
    if (mapping.code < 0 || mapping.cost < 0)
        return Result<Plan>::failure(uiText({"FINESTRA IMPORTAZIONE", "Colonne Necessarie"}));
    Plan result;
    // listId refers to the plan's own field, so the level query below fills the plan directly.
    qint64 &listId = result.listId;
    Money levelMarkup;
    Money levelDiscount;
    {
        Result<QSqlQuery> level = sql::query(db, QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ?")
                                                     .arg(q("IDListino"), q("curRicarico"), q("curSconto"),
                                                          q("tblLivelli"), q("IDLivello")),
                                             {levelId});
        if (!level)
            return level.status();
        if (!level.value().next())
            return Result<Plan>::failure(uiText({"ARROTONDAMENTO", "Livello Mancante"}).arg(levelId));
        listId = level.value().value(0).toLongLong();
        levelMarkup = moneyOf(level.value().value(1)).value_or(Money());
        levelDiscount = moneyOf(level.value().value(2)).value_or(Money());
    }
    // The second-currency rate of the list, with repricingDefault as the fallback.
    result.rate = rates::listSecondCurrencyRate(db, listId, rates::repricingDefault);
    {
        // A price ends as the rule of the item's own level says.
        Result<QSqlQuery> levels = sql::query(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                                                      .arg(q("IDLivello"), q("strArrotondamento"), q("tblLivelli"),
                                                           q("IDListino")),
                                              {listId});
        if (!levels)
            return levels.status();
        // Rules are kept for every level of the list, not only the target one, because a matched
        // item keeps its own level and is rounded by that level's rule.
        while (levels.value().next())
            result.rounding.insert(levels.value().value(0).toLongLong(), levels.value().value(1).toString());
    }

    // Every item of the list by its code; a code the list holds twice cannot say which
    // item a supplier's row means. A matched item is repriced with its own markup and
    // discount, which may have been typed in its dialog apart from its level's.
    QHash<QString, StoredItem> byCode;
    QSet<QString> ambiguous;
    {
        const QString columns = QStringLiteral("v.%1, v.%2, v.%3, v.%4, v.%5, v.%6, v.%7, v.%8, v.%9")
                                    .arg(q("IDVoceListino"), q("IDLivello"), q("strCodice"), q("strDescrizione"),
                                         q("strUnitàDiMisura"), q("curCosto"), q("curAliquotaIVA"),
                                         q("curPrezzoValutaBase"), q("curRicaricoPercentuale"));
        Result<QSqlQuery> items = sql::query(
            db,
            QStringLiteral("SELECT %1, v.%2 FROM %3 v JOIN %4 l ON l.%5 = v.%5 WHERE l.%6 = ?%7")
                .arg(columns, q("curScontoPercentuale"), q("tblVociListini"), q("tblLivelli"), q("IDLivello"),
                     q("IDListino"),
                     forWriting && db.driverName() == QLatin1String("QPSQL") ? QStringLiteral(" FOR UPDATE OF v")
                                                                             : QString()),
            {listId});
        if (!items)
            return items.status();
        QSqlQuery &query = items.value();
        while (query.next()) {
            const QString code = query.value(2).toString().trimmed();
            // An item with a blank code cannot be named by a file row, so it is left out of the
            // matching.
            if (code.isEmpty())
                continue;
            // The first item with a code stays in byCode, but every row with that code is refused
            // as ambiguous before the lookup is reached.
            if (byCode.contains(code)) {
                ambiguous.insert(code);
                continue;
            }
            byCode.insert(code, {query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(3).toString(),
                                 query.value(4).toString(), moneyOf(query.value(5)), moneyOf(query.value(6)),
                                 moneyOf(query.value(7)), moneyOf(query.value(8)).value_or(Money()),
                                 moneyOf(query.value(9)).value_or(Money())});
        }
    }

    // A code the file holds twice is refused on every row: which of them is right is the
    // supplier's to say.
    QHash<QString, int> seen;
    // With a heading row, row 0 is skipped in the count of codes, in the decimal guess and in the
    // plan.
    const int first = mapping.headerRow ? 1 : 0;
    for (int i = first; i < rows.size(); ++i) {
        const QString code = textOf(rows.at(i), mapping.code);
        // Codes are counted after trimming, so "A1" and "A1 " on two rows count as the same code
        // twice.
        if (!code.isEmpty())
            ++seen[code];
    }

    // Numbers written as text are read with their column's mark, so that "1.250" beside
    // "12,50" is the thousand it is.
    result.costDecimal = decimalOf(table, mapping, mapping.cost, first);
    result.vatDecimal = decimalOf(table, mapping, mapping.vat, first);

    for (int i = first; i < rows.size(); ++i) {
        const Row &fields = rows.at(i);
        // A row whose cells are all blank text is dropped silently, with no refusal.
        if (std::all_of(fields.cells.cbegin(), fields.cells.cend(),
                        [](const Cell &c) { return !c.isNumber && c.text.trimmed().isEmpty(); }))
            continue;
        PlannedRow row;
        row.line = fields.line;
        row.code = textOf(fields, mapping.code);
        row.description = textOf(fields, mapping.description);
        row.unit = textOf(fields, mapping.unit);
        const Amount cost = amountOf(fields, mapping.cost, result.costDecimal.mark);
        const Amount vat = amountOf(fields, mapping.vat, result.vatDecimal.mark);
        const QString &costText = cost.text;
        const QString &vatText = vat.text;
        // Costs are stored to the cent, as a supplier invoices them.
        row.newCost = cost.value ? std::optional(roundToCent(*cost.value)) : std::nullopt;
        const std::optional<Money> fileVat = vat.value;
        // A VAT text that does not read as a number is refused. An empty VAT cell is not refused
        // here: a matched item then keeps its stored VAT.
        const bool vatGiven = !vat.text.isEmpty() || vat.value;
        // Stores the reason on a copy of the row in the plan; each check continues after it, so
        // the first failing check gives the row's only reason.
        const auto refuse = [&](const QString &reason) {
            row.outcome = Outcome::Refused;
            row.reason = reason;
            result.rows.append(row);
        };
        if (row.code.isEmpty()) {
            refuse(uiText({"FINESTRA IMPORTAZIONE", "Manca Codice"}));
            continue;
        }
        if (seen.value(row.code) > 1) {
            refuse(uiText({"FINESTRA IMPORTAZIONE", "Codice Ripetuto"}));
            continue;
        }
        if (!row.newCost) {
            refuse(costText.isEmpty() ? uiText({"FINESTRA IMPORTAZIONE", "Manca Costo"})
                                      : uiText({"FINESTRA IMPORTAZIONE", "Costo Non Numero"}).arg(costText));
            continue;
        }
        if (row.newCost->isNegative()) {
            refuse(uiText({"FINESTRA IMPORTAZIONE", "Costo Negativo"}));
            continue;
        }
        if (vatGiven && !fileVat) {
            refuse(uiText({"FINESTRA IMPORTAZIONE", "IVA Non Numero"}).arg(vatText));
            continue;
        }
        if (row.code.size() > codeWidth) {
            refuse(uiText({"FINESTRA IMPORTAZIONE", "Codice Lungo"}).arg(codeWidth));
            continue;
        }
        if (ambiguous.contains(row.code)) {
            refuse(uiText({"FINESTRA IMPORTAZIONE", "Codice Ambiguo"}));
            continue;
        }

        const auto found = byCode.constFind(row.code);
        const bool matched = found != byCode.cend();
        // A matched item keeps its stored description and unit unless the user asked to take that
        // column and it is mapped; a new item always takes the file's text, even when it is empty.
        const bool writesDescription = !matched || (mapping.takeDescription && mapping.description >= 0);
        const bool writesUnit = !matched || (mapping.takeUnit && mapping.unit >= 0);
        if (writesDescription && row.description.size() > descriptionWidth) {
            refuse(uiText({"FINESTRA IMPORTAZIONE", "Descrizione Lunga"}).arg(descriptionWidth));
            continue;
        }
        // A unit longer than three letters is replaced by a known abbreviation if there is one
        // ("Pezzi" gives "PZ"). Otherwise it keeps its first three letters with a warning, so
        // "Bottiglia" becomes "Bot".
        if (writesUnit && row.unit.size() > unitWidth) {
            // A supplier writes the unit out; the list keeps three letters.
            const QString shortened = unitAbbreviation(row.unit);
            if (shortened.isEmpty()) {
                row.warning = uiText({"IMPORTAZIONE LISTINI", "Unita Accorciata"}).arg(row.unit, row.unit.left(unitWidth));
                row.unit = row.unit.left(unitWidth);
            } else {
                row.unit = shortened;
            }
        }

        if (matched) {
            const StoredItem &item = *found;
            row.itemId = item.id;
            row.levelId = item.levelId;
            row.oldCost = item.cost;
            row.oldPrice = item.price;
            // A VAT from the file takes precedence over the stored one.
            row.vat = fileVat ? fileVat : item.vat;
            row.markupPercent = item.markup;
            row.discountPercent = item.discount;
            if (!writesDescription)
                row.description = item.description;
            if (!writesUnit)
                row.unit = item.unit;
            // Optional amounts compare their presence too, so a stored null cost against a read
            // cost makes the row Changed.
            const bool same = item.cost == row.newCost && item.vat == row.vat && item.description == row.description
                              && item.unit == row.unit;
            row.outcome = same ? Outcome::Unchanged : Outcome::Changed;
        } else {
            // A new item has no stored VAT to fall back on, so the file must supply one.
            if (!fileVat) {
                refuse(uiText({"FINESTRA IMPORTAZIONE", "Manca IVA"}));
                continue;
            }
            // New items go into the chosen level with that level's markup and discount.
            row.levelId = levelId;
            row.vat = fileVat;
            row.markupPercent = levelMarkup;
            row.discountPercent = levelDiscount;
            row.outcome = Outcome::New;
        }
        if (row.outcome == Outcome::Unchanged) {
            // An unchanged row is not repriced; its price stays as stored.
            row.newPrice = row.oldPrice;
        } else {
            const std::optional<RepricedItem> priced =
                RepriceItem(row.newCost, row.vat, row.markupPercent, row.discountPercent, result.rate,
                            RoundingRule::stored(result.rounding.value(row.levelId)));
            // RepriceItem gives no value when the price it would compute is out of range; the row
            // is then refused instead of being planned.
            if (!priced) {
                refuse(uiText({"FINESTRA IMPORTAZIONE", "Prezzo Fuori Misura"}));
                continue;
            }
            row.newPrice = priced->curPrezzoValutaBase;
        }
        result.rows.append(row);
    }
    return result;
}

} // namespace

Result<Plan> plan(QSqlDatabase db, qint64 levelId, const Table &table, const Mapping &mapping)
{
    // Plans without a transaction or locks, for the preview.
    return planRows(std::move(db), levelId, table, mapping, false);
}

Result<Plan> apply(QSqlDatabase db, qint64 levelId, const Table &table, const Mapping &mapping, const Plan *previewed,
                   const std::function<void(int done, int total)> &progress, const std::atomic_bool *cancelled)
{
    // Everything below happens in this one transaction, and only the commit at the end makes the
    // writes visible.
    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    {
        Result<QSqlQuery> level = sql::query(
            db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(q("IDListino"), q("tblLivelli"), q("IDLivello")),
            {levelId});
        if (!level)
            return level.status();
        // A level deleted since the preview fails here, before the list is locked.
        if (!level.value().next())
            return Result<Plan>::failure(uiText({"ARROTONDAMENTO", "Livello Mancante"}).arg(levelId));
        // Until this transaction ends, every other import into the list waits here, and then
        // plans against the items this one wrote.
        if (Status locked = lockPriceList(transaction, level.value().value(0).toLongLong()); !locked)
            return locked;
    }
    // Planned again after the lock, with the item rows locked too, so the plan reflects any import
    // that committed while this one waited.
    Result<Plan> planned = planRows(db, levelId, table, mapping, true);
    if (!planned)
        return planned;
    const Plan &fresh = planned.value();
    // Without a preview, the fresh plan is applied as it is; with one, any difference fails so
    // that the user sees the new plan first.
    if (previewed && !fresh.sameRowsAs(*previewed))
        return Result<Plan>::failure(changedSincePreviewText());

    // Pointers into fresh.rows, which stays alive inside planned until apply returns.
    QList<const PlannedRow *> writes;
    for (const PlannedRow &row : fresh.rows) {
        if (row.outcome == Outcome::New || row.outcome == Outcome::Changed)
            writes.append(&row);
    }
    const int total = int(writes.size());
    if (progress)
        progress(0, total);
    // With nothing to write, no history is taken and no identifiers are reserved.
    if (writes.isEmpty())
        return planned;

    // Prices are captured before any write and recorded once all the writes are done.
    Result<history::PricesBefore> pricesBefore = history::PricesBefore::take(db, history::itemsOfList(fresh.listId));
    if (!pricesBefore)
        return pricesBefore.status();
    const int newRows = int(std::count_if(writes.cbegin(), writes.cend(),
                                          [](const PlannedRow *row) { return row->outcome == Outcome::New; }));
    QList<qint64> freeIds;
    if (newRows > 0) {
        // Exactly one identifier per new row, used in order through nextId.
        Result<QList<qint64>> ids = GetFreeIDs(transaction, QStringLiteral("tblVociListini"),
                                                QStringLiteral("IDVoceListino"), newRows);
        if (!ids)
            return ids.status();
        freeIds = ids.value();
    }

    // PostgreSQL gets the batched array insert; every other driver gets one statement per row.
    const bool arrays = db.driverName() == QLatin1String("QPSQL");
    RowWriter rowWriter(db);
    ArrayWriter arrayWriter(db);
    // Both writers exist, but only the chosen one is used. The casts give the conditional
    // expression a common type.
    NewItemWriter &writer = arrays ? static_cast<NewItemWriter &>(arrayWriter) : static_cast<NewItemWriter &>(rowWriter);
    if (Status s = writer.prepare(); !s)
        return s;

    // New items first, then the changed ones as every repricing writes them.
    std::vector<RepricedRow> changed;
    std::vector<ItemTexts> changedTexts;
    QList<int> changedLines;
    int done = 0;
    int nextId = 0;
    // Each row is priced again with the fresh plan's rate and rounding. Changed rows are set aside
    // for the bulk update, and only new rows go to the writer.
    for (const PlannedRow *row : std::as_const(writes)) {
        const std::optional<RepricedItem> priced =
            RepriceItem(row->newCost, row->vat, row->markupPercent, row->discountPercent, fresh.rate,
                        RoundingRule::stored(fresh.rounding.value(row->levelId)));
        if (!priced)
            return Status::failure(uiText({"FINESTRA IMPORTAZIONE", "Riga Fuori Misura"}).arg(row->line));
        if (row->outcome != Outcome::New) {
            changed.push_back({row->itemId, *priced});
            changedTexts.push_back({row->description, row->unit});
            changedLines.append(row->line);
            continue;
        }
        // Every 500 new rows the writer flushes, then cancellation is checked, then progress is
        // reported. With ArrayWriter each batch therefore holds at most 500 rows; RowWriter's
        // flush does nothing because each add has already executed.
        if (done % rowsPerStep == 0 && done > 0) {
            if (Status s = writer.flush(); !s)
                return s;
            if (cancelled && *cancelled)
                return Status::failure(cancelledText());
            if (progress)
                progress(done, total);
        }
        if (Status s = writer.add(*row, freeIds.at(nextId++), *priced); !s)
            return s;
        ++done;
    }
    // Writes the last, partial batch.
    if (Status s = writer.flush(); !s)
        return s;

    const int inserted = done;
    // Progress for the updates continues from the inserted count: with 300 new and 200 changed
    // rows, after 100 updates it reports 400 of 500. The callback returns false to stop the update
    // once cancellation is set.
    const Status updated = writeRepricedRows(
        db, RepricedColumn::Costo | RepricedColumn::AliquotaIVA | RepricedColumn::RicaricoPercentuale
                | RepricedColumn::ScontoPercentuale | repricedAmounts | RepricedColumn::Descrizione
                | RepricedColumn::UnitaDiMisura,
        changed, changedTexts,
        [&](qsizetype written) {
            if (cancelled && *cancelled)
                return false;
            if (progress)
                progress(inserted + int(written), total);
            return true;
        });
    // Checked before the update's status, so a stop requested through the callback is reported as
    // a cancellation.
    if (cancelled && *cancelled)
        return Status::failure(cancelledText());
    if (!updated) {
        // The failure message names the range from the first to the last changed row's line.
        return Status::failure(uiText({"FINESTRA IMPORTAZIONE", "Righe"})
                                   .arg(changedLines.constFirst())
                                   .arg(changedLines.constLast())
                                   .arg(updated.error()));
    }
    // The history is recorded inside the same transaction, before the commit.
    if (Status s = pricesBefore.value().record(history::origin::import); !s)
        return s;
    if (Status s = transaction.commit(); !s)
        return s;
    // The final report of total of total comes only after a successful commit.
    if (progress)
        progress(total, total);
    return planned;
}

namespace {

QString markName(QChar mark)
{
    // Any mark other than a comma is named as a point.
    return mark == u',' ? uiText({"IMPORTAZIONE LISTINI", "Virgola"}) : uiText({"IMPORTAZIONE LISTINI", "Punto"});
}

} // namespace

QString describeDecimal(const Table &table, const QString &column, const ColumnDecimal &decimal)
{
    switch (decimal.source) {
    case DecimalSource::Chosen:
        return uiText({"IMPORTAZIONE LISTINI", "Scelto"}).arg(column, markName(decimal.mark));
    case DecimalSource::Column:
        return uiText({"IMPORTAZIONE LISTINI", "Dalla Colonna"}).arg(column, markName(decimal.mark));
    case DecimalSource::Assumed:
        break;
    }
    QString why;
    // An assumed mark is explained by the table's kind: a workbook; a Windows-1252 text file not
    // separated by semicolons; or any other text file, named by its separator, with a tab spelled
    // out as a word.
    if (table.isWorkbook())
        why = uiText({"IMPORTAZIONE LISTINI", "Cartella Di Lavoro"});
    else if (table.separator != u';' && table.encoding == QLatin1String("Windows-1252"))
        why = uiText({"IMPORTAZIONE LISTINI", "File Windows"});
    else
        why = uiText({"IMPORTAZIONE LISTINI", "File Separato"})
                  .arg(table.separator == u'\t' ? uiText({"FINESTRA IMPORTAZIONE", "Tabulazione"})
                                                 : QString(table.separator));
    return uiText({"IMPORTAZIONE LISTINI", "Assunto"}).arg(column, markName(decimal.mark), why);
}

} // namespace brenzola::supplier
