#include "pricing/Repricing.h"

#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"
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
    return Status::failure(query.lastError().text());
}

struct StoredItem {
    qint64 id;
    std::optional<Money> cost;
    std::optional<Money> vat;
};

struct Below {
    std::vector<qint64> levels;
    std::vector<StoredItem> items;
};

// The levels below the start and the items of those levels and of the start level itself,
// whatever the depth or the order of the names. A level whose chain of upper levels never
// reaches the start (a missing parent, a loop) is not below it. Nothing when the start
// itself no longer exists: then nothing is below it, not even items that still name a
// deleted level. A level the tree leaves out is still a start: the levels hanging from it
// take its percentages.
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

    // One pass over the items, straight through SQLite's handle where there is one: on a
    // wholesaler's list the read is a good part of the whole hand-down.
    const Status read = sql::readIntegers(
        db,
        levels.with + QStringLiteral("SELECT v.%1, v.%2, v.%3 FROM %4 v WHERE v.%6 IN (SELECT %6 FROM %5)")
                          .arg(schema::quoted("IDVoceListino"), schema::quoted("curCosto"), schema::quoted("curAliquotaIVA"),
                               schema::quoted("tblVociListini"), subtreeLevelsTable(), schema::quoted("IDLivello")),
        levels.values, 3, [&](std::span<const std::optional<qint64>> item) {
            found.items.push_back({item[0].value_or(0), storedMoney(item[1]), storedMoney(item[2])});
        });
    if (!read)
        return read;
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

Status UpdateSubLevels(Transaction &transaction, RepricingStart start, const QString &markupText,
                       const QString &discountText, Money rate, const WriteControl &control)
{
    const auto report = [&](qsizetype done, qsizetype total) { control.report(int(done), int(total)); };
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    QSqlDatabase db = transaction.database();

    const Result<std::optional<Below>> reached = below(db, start);
    if (!reached)
        return reached.status();
    if (!reached->has_value())
        return {};
    const std::vector<qint64> &levels = (*reached)->levels;
    const std::vector<StoredItem> &items = (*reached)->items;

    const qsizetype total = qsizetype(levels.size() + items.size());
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

    // The texts are read once for the whole walk; RepriceItem would read them per item.
    const double markupNumber = readNumber(markupText);
    const double discountNumber = readNumber(discountText);
    const std::optional<Money> markupPercent = tryRound4(markupNumber);
    const std::optional<Money> discountPercent = tryRound4(discountNumber);
    std::vector<RepricedRow> repriced;
    std::vector<qint64> keptAmounts;
    repriced.reserve(items.size());
    for (const StoredItem &stored : items) {
        std::optional<RepricedItem> item;
        if (markupPercent && discountPercent)
            item = repriceWithNumbers(stored.cost, stored.vat, markupNumber, discountNumber, rate);
        if (item)
            repriced.push_back({stored.id, *item});
        else
            keptAmounts.push_back(stored.id);
    }

    // An item that cannot be repriced keeps its amounts and prices but still takes the new
    // percentages, as the texts read into Money.
    if (Status s = writeSamePair(db, "tblVociListini", "IDVoceListino", "curRicaricoPercentuale",
                                 "curScontoPercentuale", keptAmounts, markup, discount);
        !s)
        return s;
    done += qsizetype(keptAmounts.size());
    report(done, total);

    if (control.stopped())
        return BackgroundWrite::cancelledStatus();
    const qsizetype before = done;
    const Status written =
        writeRepricedRows(db, RepricedColumn::RicaricoPercentuale | RepricedColumn::ScontoPercentuale | repricedAmounts,
                          repriced, {}, [&](qsizetype count) {
                              report(before + count, total);
                              return !control.stopped();
                          });
    return !written && control.stopped() ? BackgroundWrite::cancelledStatus() : written;
}

} // namespace brenzola
