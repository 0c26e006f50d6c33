#include "pricing/Repricing.h"
#include "core/Database.h"

#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "pricelist/PriceListStore.h"
#include "pricelist/Subtree.h"
#include "pricing/RepricedRows.h"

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

// Sets the same two columns on every row named, a few hundred rows per statement.
Status writeSamePair(QSqlDatabase db, std::string_view table, std::string_view idColumn, std::string_view first,
                     std::string_view second, std::span<const qint64> ids, Money firstValue, Money secondValue)
{
    QSqlQuery query(db);
    qsizetype preparedFor = -1;
    for (qsizetype from = 0; from < qsizetype(ids.size()); from += idsPerStatement) {
        const auto batch = ids.subspan(from, std::min<qsizetype>(idsPerStatement, ids.size() - from));
        if (qsizetype(batch.size()) != preparedFor) {
            query.prepare(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 IN (%5)")
                              .arg(schema::quoted(table), schema::quoted(first), schema::quoted(second),
                                   schema::quoted(idColumn), placeholders(batch.size())));
            preparedFor = batch.size();
        }
        query.addBindValue(firstValue.units());
        query.addBindValue(secondValue.units());
        for (const qint64 id : batch)
            query.addBindValue(id);
        if (!query.exec())
            return failed(query);
    }
    return {};
}

} // namespace

Status UpdateSubLevels(QSqlDatabase db, RepricingStart start, const QString &markupText, const QString &discountText,
                       Money rate, const WriteControl &control)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    if (Status s = UpdateSubLevels(transaction, start, markupText, discountText, rate, control); !s)
        return s;
    return transaction.commit();
}

Status saveAndHandDown(QSqlDatabase db, RepricingStart start, const QString &markupText, const QString &discountText,
                       Money rate, const std::function<Status(QSqlDatabase db)> &saveOwnRow, const WriteControl &control)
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
    if (Status s = UpdateSubLevels(transaction, start, markupText, discountText, rate, control); !s)
        return s;
    if (control.stopped())
        return BackgroundWrite::cancelledStatus();
    return transaction.commit();
}

Status UpdateSubLevels(Transaction &transaction, RepricingStart start, const QString &markupText,
                       const QString &discountText, Money rate, const WriteControl &control)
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
    if (Status s = writeSamePair(db, "tblLivelli", "IDLivello", "curRicarico", "curSconto", levels, markup, discount);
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
            item = repriceWithNumbers(storedMoney(stored[0]), storedMoney(stored[1]), markupNumber, discountNumber, rate);
        if (item)
            return {percentages | repricedAmounts, *item};
        return {percentages, percentagesOnly};
    };
    static constexpr std::string_view reads[] = {"curCosto", "curAliquotaIVA"};
    const qsizetype before = done;
    const Status written =
        repriceSelectedItems(db, percentages | repricedAmounts, items, reads, reprice, [&](qsizetype handled) {
            report(before + handled, total);
            return !control.stopped();
        });
    return !written && control.stopped() ? BackgroundWrite::cancelledStatus() : written;
}

} // namespace brenzola
