#include "pricing/Repricing.h"
#include "core/Database.h"
#include "core/LanguageStrings.h"

#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "pricelist/PriceListStore.h"
#include "pricelist/Subtree.h"
#include "pricing/RepricedRows.h"
#include "pricing/PriceHistory.h"
#include "pricing/RowStore.h"
#include "ui/RowCheck.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <span>
#include <vector>

namespace brenzola {

namespace rates {

namespace {

Money firstRate(QSqlQuery &query, Money whenMissing)
{
    if (!query.exec() || !query.next() || query.value(0).isNull())
        return whenMissing;
    return Money::fromUnits(query.value(0).toLongLong());
}

} // namespace

Money listSecondCurrencyRate(QSqlDatabase db, qint64 listId, Money whenMissing)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT v.%1 FROM %2 l JOIN %3 v ON v.%4 = l.%5 WHERE l.%6 = ?")
                      .arg(schema::quoted("curCambio"), schema::quoted("tblListini"), schema::quoted("tblValute"),
                           schema::quoted("IDValuta"), schema::quoted("IDValuta2"), schema::quoted("IDListino")));
    query.addBindValue(listId);
    return firstRate(query, whenMissing);
}

Money currencyRate(QSqlDatabase db, qint64 currencyId, Money whenMissing)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                      .arg(schema::quoted("curCambio"), schema::quoted("tblValute"), schema::quoted("IDValuta")));
    query.addBindValue(currencyId);
    return firstRate(query, whenMissing);
}

} // namespace rates

RoundingRule roundingRuleAt(QSqlDatabase db, qint64 listId, qint64 levelId)
{
    QSqlQuery query(db);
    query.prepare(levelId > 0 ? QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                    .arg(schema::quoted("strArrotondamento"), schema::quoted("tblLivelli"),
                                         schema::quoted("IDLivello"))
                              : QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                    .arg(schema::quoted("strArrotondamento"), schema::quoted("tblListini"),
                                         schema::quoted("IDListino")));
    query.addBindValue(levelId > 0 ? levelId : listId);
    if (!query.exec() || !query.next())
        return {};
    return RoundingRule::stored(query.value(0).toString());
}

namespace {

NodeKind nodeKindOf(RepricingStart start)
{
    return start.kind == RepricingStart::Kind::List ? NodeKind::List : NodeKind::Level;
}

// Identifiers per IN list: on SQLite every bound value costs the same whatever the batch, so
// a few hundred are plenty.
constexpr qsizetype idsPerStatement = 250;

QString placeholders(qsizetype count)
{
    QString text;
    text.reserve(count * 3);
    for (qsizetype n = 0; n < count; ++n)
        text += n == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return text;
}

Status failed(const QSqlQuery &query)
{
    return Status::failure(database::errorText(query));
}

// The levels below the start, and the items of those levels and of the start level itself,
// whatever the depth or the order of the names. A level whose chain of upper levels never
// reaches the start (a missing parent, a loop) is not below it. Nothing when the start
// itself no longer exists: then nothing is below it, not even items that still name a
// deleted level. A level the tree leaves out is still a start: the levels hanging from it
// take its percentages.
struct Below {
    std::vector<qint64> levels;
    ItemSelection items;
};

Result<std::optional<Below>> below(QSqlDatabase db, RepricingStart start)
{
    const bool fromList = start.kind == RepricingStart::Kind::List;
    const Result<std::optional<SubtreeStart>> located =
        locateSubtree(db, fromList ? NodeKind::List : NodeKind::Level, start.id);
    if (!located)
        return located.status();
    if (!located->has_value())
        return std::optional<Below>();
    const SubtreeSql levels = subtreeLevelsSql(**located);

    Below found;
    auto levelRows = sql::query(db, levels.with + QStringLiteral("SELECT %1 FROM %2")
                                                      .arg(schema::quoted("IDLivello"), subtreeLevelsTable()),
                                levels.values);
    if (!levelRows)
        return levelRows.status();
    while (levelRows.value().next()) {
        const qint64 level = levelRows.value().value(0).toLongLong();
        if (fromList || level != start.id)
            found.levels.push_back(level);
    }
    levelRows.value().finish();
    found.items = {levels.with,
                   QStringLiteral("v.%1 IN (SELECT %1 FROM %2)").arg(schema::quoted("IDLivello"), subtreeLevelsTable()),
                   levels.values};
    return std::optional<Below>(std::move(found));
}

// Sets the same values on every row named, a few hundred rows per statement.
Status writeSame(QSqlDatabase db, std::string_view table, std::string_view idColumn,
                 std::initializer_list<std::pair<std::string_view, QVariant>> values, std::span<const qint64> ids)
{
    QStringList assignments;
    for (const auto &[column, value] : values)
        assignments.append(schema::quoted(column) + QStringLiteral(" = ?"));
    QSqlQuery query(db);
    qsizetype preparedFor = -1;
    for (qsizetype from = 0; from < qsizetype(ids.size()); from += idsPerStatement) {
        const auto batch = ids.subspan(from, std::min<qsizetype>(idsPerStatement, ids.size() - from));
        if (qsizetype(batch.size()) != preparedFor) {
            query.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 IN (%4)")
                              .arg(schema::quoted(table), assignments.join(QStringLiteral(", ")),
                                   schema::quoted(idColumn), placeholders(batch.size())));
            preparedFor = batch.size();
        }
        for (const auto &[column, value] : values)
            query.addBindValue(value);
        for (const qint64 id : batch)
            query.addBindValue(id);
        if (!query.exec())
            return failed(query);
    }
    return {};
}

} // namespace

Status UpdateSubLevels(QSqlDatabase db, RepricingStart start, const QString &markupText, const QString &discountText,
                       const RoundingRule &rounding, Money rate, const WriteControl &control)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    if (Status s = UpdateSubLevels(transaction, start, markupText, discountText, rounding, rate, control); !s)
        return s;
    return transaction.commit();
}

Status saveAndHandDown(QSqlDatabase db, RepricingStart start, const QString &markupText, const QString &discountText,
                       const RoundingRule &rounding, Money rate, const std::function<Status(QSqlDatabase db)> &saveOwnRow,
                       const WriteControl &control)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    // Held before the own row is written: a writer of the list that held it and then waited
    // for that row would wait for this one while this one waited for it.
    if (const auto held = pricelists::holdListOf(transaction, nodeKindOf(start), start.id); !held)
        return held.status();
    // The own row first: when another user changed it, nothing below is touched either.
    if (Status s = saveOwnRow(db); !s)
        return s;
    if (Status s = UpdateSubLevels(transaction, start, markupText, discountText, rounding, rate, control); !s)
        return s;
    if (control.stopped())
        return BackgroundWrite::cancelledStatus();
    return transaction.commit();
}

Status UpdateSubLevels(Transaction &transaction, RepricingStart start, const QString &markupText,
                       const QString &discountText, const RoundingRule &rounding, Money rate, const WriteControl &control)
{
    const auto report = [&](qsizetype done, qsizetype total) { control.report(int(done), int(total)); };
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    QSqlDatabase db = transaction.database();
    // No other writer of the list may change its levels and items between the reading of the
    // amounts and the writing of the prices made from them.
    if (const auto held = pricelists::holdListOf(transaction, nodeKindOf(start), start.id); !held)
        return held.status();

    const Result<std::optional<Below>> reached = below(db, start);
    if (!reached)
        return reached.status();
    if (!reached->has_value())
        return {};
    const std::vector<qint64> &levels = (*reached)->levels;
    const ItemSelection &items = (*reached)->items;
    // Counting a wholesaler's items takes a noticeable while: only for someone who watches.
    const Result<qsizetype> itemCount = control.progress ? countSelectedItems(db, items) : Result<qsizetype>(0);
    if (!itemCount)
        return itemCount.status();

    const qsizetype total = qsizetype(levels.size()) + *itemCount;
    qsizetype done = 0;
    report(done, total);

    // Levels store the texts as read into Money; an empty or unreadable text is 0.
    const Money markup = readMoney(markupText);
    const Money discount = readMoney(discountText);
    if (Status s = writeSame(db, "tblLivelli", "IDLivello",
                             {{"curRicarico", markup.units()}, {"curSconto", discount.units()},
                              {"strArrotondamento", rounding.text()}},
                             levels);
        !s)
        return s;
    done += qsizetype(levels.size());
    report(done, total);
    if (control.stopped())
        return BackgroundWrite::cancelledStatus();

    // The texts are read once for the whole walk; RepriceItem would read them per item.
    const double markupNumber = readNumber(markupText);
    const double discountNumber = readNumber(discountText);
    const bool percentagesFit = tryRound4(markupNumber) && tryRound4(discountNumber);
    // An item that cannot be repriced keeps its amounts and prices but still takes the new
    // percentages, as the texts read into Money.
    RepricedItem percentagesOnly;
    percentagesOnly.curRicaricoPercentuale = markup;
    percentagesOnly.curScontoPercentuale = discount;
    const RepricedColumns percentages = RepricedColumn::RicaricoPercentuale | RepricedColumn::ScontoPercentuale;
    const Repricer reprice = [&](std::span<const std::optional<qint64>> stored) -> RepricedValues {
        std::optional<RepricedItem> item;
        if (percentagesFit)
            item = repriceWithNumbers(storedMoney(stored[0]), storedMoney(stored[1]), markupNumber, discountNumber, rate,
                                      rounding);
        if (item)
            return {percentages | repricedAmounts, *item};
        return {percentages, percentagesOnly};
    };
    static constexpr std::string_view reads[] = {"curCosto", "curAliquotaIVA"};
    Result<history::Recorder> priceLog = history::Recorder::start(db, items);
    if (!priceLog)
        return priceLog.status();
    const qsizetype before = done;
    const Status written = repriceSelectedItems(
        db, percentages | repricedAmounts, items, reads, reprice,
        [&](qsizetype handled) {
            report(before + handled, total);
            return !control.stopped();
        },
        priceLog.value().changes());
    if (!written)
        return control.stopped() ? BackgroundWrite::cancelledStatus() : written;
    return priceLog.value().record(start.kind == RepricingStart::Kind::List ? history::origin::list
                                                                           : history::origin::level);
}

Result<int> RepriceBelow(QSqlDatabase db, RepricingStart start, const WriteControl &control)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    // As the hand-down: no other writer of the list between the reading and the writing.
    if (const auto held = pricelists::holdListOf(transaction, nodeKindOf(start), start.id); !held)
        return held.status();
    const Result<std::optional<Below>> reached = below(db, start);
    if (!reached)
        return reached.status();
    if (!reached->has_value())
        return Status::failure(start.kind == RepricingStart::Kind::List
                                   ? uiText({"ARROTONDAMENTO", "Listino Mancante"}).arg(start.id)
                                   : uiText({"ARROTONDAMENTO", "Livello Mancante"}).arg(start.id));
    const ItemSelection &items = (*reached)->items;
    const Result<qsizetype> total = control.progress ? countSelectedItems(db, items) : Result<qsizetype>(0);
    if (!total)
        return total.status();
    control.report(0, int(*total));

    const qint64 listId = start.kind == RepricingStart::Kind::List ? start.id
                                                                   : rows::listOfLevel(db, start.id).value_or(0);
    const Money rate = rates::listSecondCurrencyRate(db, listId, rates::repricingDefault);
    const auto repricerFor = [&](const RoundingRule &rounding) -> Repricer {
        return [&, rounding](std::span<const std::optional<qint64>> stored) -> RepricedValues {
            const std::optional<RepricedItem> repriced =
                RepriceItem(storedMoney(stored[0]), storedMoney(stored[1]), storedMoney(stored[2]).value_or(Money()),
                            storedMoney(stored[3]).value_or(Money()), rate, rounding);
            if (!repriced)
                return {};
            return {repricedAmounts, *repriced};
        };
    };
    static constexpr std::string_view reads[] = {"curCosto", "curAliquotaIVA", "curRicaricoPercentuale",
                                                 "curScontoPercentuale"};
    Result<history::Recorder> priceLog = history::Recorder::start(db, items);
    if (!priceLog)
        return priceLog.status();
    qsizetype handled = 0;
    const Status written = repriceSelectedItemsByRule(
        db, repricedAmounts, items, reads, repricerFor,
        [&](qsizetype done) {
            handled = done;
            control.report(int(done), int(*total));
            return !control.stopped();
        },
        priceLog.value().changes());
    if (!written)
        return control.stopped() ? BackgroundWrite::cancelledStatus() : written;
    if (Status s = priceLog.value().record(history::origin::reprice); !s)
        return s;
    if (Status committed = transaction.commit(); !committed)
        return committed;
    return int(handled);
}

Status holdRoundingRule(Transaction &transaction, qint64 levelId, const RoundingRule &used)
{
    const Result<qint64> list = pricelists::holdLevel(transaction, levelId);
    if (!list)
        return list.status();
    if (!(roundingRuleAt(transaction.database(), 0, levelId) == used))
        return rowcheck::changedElsewhere();
    return {};
}

Status RoundPastedItem(QSqlDatabase db, qint64 itemId, qint64 fromLevelId)
{
    QSqlQuery item(db);
    item.prepare(QStringLiteral("SELECT %1, %2, %3, %4, %5, %6 FROM %7 WHERE %8 = ?")
                     .arg(schema::quoted("IDLivello"), schema::quoted("curCosto"), schema::quoted("curAliquotaIVA"),
                          schema::quoted("curRicaricoPercentuale"), schema::quoted("curScontoPercentuale"),
                          schema::quoted("curPrezzoValutaBase"), schema::quoted("tblVociListini"),
                          schema::quoted("IDVoceListino")));
    item.addBindValue(itemId);
    if (!item.exec())
        return Status::failure(database::errorText(item));
    if (!item.next())
        return {};
    const qint64 levelId = item.value(0).toLongLong();
    const RoundingRule rounding = roundingRuleAt(db, 0, levelId);
    // Under the same rule the copy's price is already what it would be: it stays the
    // original's to the last digit. An item an undo brought back (no level to compare with)
    // is priced by its level's rule of now.
    if (fromLevelId != 0 && rounding == roundingRuleAt(db, 0, fromLevelId))
        return {};
    const auto stored = [&](int column) {
        return item.value(column).isNull() ? std::optional<Money>() : Money::fromUnits(item.value(column).toLongLong());
    };
    const Money rate =
        rates::listSecondCurrencyRate(db, rows::listOfLevel(db, levelId).value_or(0), rates::repricingDefault);
    const std::optional<RepricedItem> repriced =
        RepriceItem(stored(1), stored(2), stored(3).value_or(Money()), stored(4).value_or(Money()), rate, rounding);
    if (!repriced)
        return {};
    QSqlQuery write(db);
    write.prepare(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ? WHERE %6 = ?")
                      .arg(schema::quoted("tblVociListini"), schema::quoted("curRicaricoImporto"),
                           schema::quoted("curScontoImporto"), schema::quoted("curPrezzoValutaBase"),
                           schema::quoted("curPrezzoValuta2"), schema::quoted("IDVoceListino")));
    for (const Money value : {repriced->curRicaricoImporto, repriced->curScontoImporto, repriced->curPrezzoValutaBase,
                              repriced->curPrezzoValuta2})
        write.addBindValue(value.units());
    write.addBindValue(itemId);
    if (!write.exec())
        return Status::failure(database::errorText(write));
    if (fromLevelId != 0)
        return {}; // a paste's copy starts without history
    // An item an undo brought back has its history back too; a price its level's rule of now
    // gives it belongs there as well.
    const qint64 cost = item.value(1).toLongLong();
    return history::recordChange(db, {itemId, cost, cost, item.value(5).toLongLong(), repriced->curPrezzoValutaBase.units()},
                                 history::origin::reprice);
}

} // namespace brenzola
