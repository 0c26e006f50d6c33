#include "supplier/CostChange.h"

#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "pricelist/Subtree.h"
#include "pricing/RepricedRows.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <vector>

namespace brenzola {

namespace {

QString q(std::string_view name)
{
    return schema::quoted(name);
}

// The start of a cost change: the list or level must be there, and a level must be one the
// tree shows (the loader leaves out levels whose upper level is gone or that hang from one
// another, and so does a cost change).
Result<SubtreeStart> startOf(QSqlDatabase db, RepricingStart start)
{
    const bool fromList = start.kind == RepricingStart::Kind::List;
    const Result<std::optional<SubtreeStart>> located =
        locateSubtree(db, fromList ? NodeKind::List : NodeKind::Level, start.id);
    if (!located)
        return located.status();
    if (!located->has_value()) {
        return Result<SubtreeStart>::failure(fromList ? QStringLiteral("Il listino %1 non esiste.").arg(start.id)
                                                      : QStringLiteral("Il livello %1 non esiste.").arg(start.id));
    }
    if (!(*located)->shown)
        return Result<SubtreeStart>::failure(QStringLiteral("Il livello %1 non si trova nel suo listino.").arg(start.id));
    return **located;
}

// The new cost: the change is a percentage of the cost, applied the way every percentage of
// an amount is (double precision, then to the nearest ten-thousandth), added exactly, and the
// sum stored to the cent as a supplier invoices it.
std::optional<Money> changedCost(Money cost, Money percent)
{
    try {
        return roundToCent(cost + round4(cost.toDouble() * percent.toDouble() / 100.0));
    } catch (const std::overflow_error &) {
        return std::nullopt;
    }
}

// The new values of every item reached that can take them, and how many items were reached.
// The query is gone before anything is written: on PostgreSQL a statement still open when a
// write fails could no longer be released.
struct NewValues {
    std::vector<RepricedRow> rows;
    qsizetype reached = 0;
};

Result<NewValues> newValues(QSqlDatabase db, const SubtreeStart &start, Money percent, Money rate)
{
    const SubtreeSql levels = subtreeLevelsSql(start);
    // The item keeps its own percentages, as its dialog keeps them when the cost is typed
    // anew; a missing one reads as 0 there too.
    NewValues result;
    const Status read = sql::readIntegers(
        db,
        levels.with + QStringLiteral("SELECT v.%1, v.%2, v.%3, v.%4, v.%5 FROM %6 v WHERE v.%8 IN (SELECT %8 FROM %7)")
                          .arg(q("IDVoceListino"), q("curCosto"), q("curAliquotaIVA"), q("curRicaricoPercentuale"),
                               q("curScontoPercentuale"), q("tblVociListini"), subtreeLevelsTable(), q("IDLivello")),
        levels.values, 5, [&](std::span<const std::optional<qint64>> item) {
            ++result.reached;
            const std::optional<Money> cost = storedMoney(item[1]);
            const std::optional<Money> newCost = cost ? changedCost(*cost, percent) : std::nullopt;
            if (!newCost)
                return;
            const std::optional<RepricedItem> repriced = RepriceItem(
                newCost, storedMoney(item[2]), storedMoney(item[3]).value_or(Money()), storedMoney(item[4]).value_or(Money()), rate);
            if (repriced)
                result.rows.push_back({item[0].value_or(0), *repriced});
        });
    if (!read)
        return read;
    return result;
}

} // namespace

Result<int> countItemsBelow(QSqlDatabase db, RepricingStart start)
{
    const Result<SubtreeStart> from = startOf(db, start);
    if (!from)
        return from.status();
    const SubtreeSql levels = subtreeLevelsSql(*from);
    auto counted = sql::query(db, levels.with + QStringLiteral("SELECT COUNT(*) FROM %1 v JOIN %2 s ON s.%3 = v.%3")
                                                    .arg(q("tblVociListini"), subtreeLevelsTable(), q("IDLivello")),
                              levels.values);
    if (!counted)
        return counted.status();
    return counted.value().next() ? counted.value().value(0).toInt() : 0;
}

Status ChangeCosts(QSqlDatabase db, RepricingStart start, Money percent, const WriteControl &control)
{
    // At -100 % every cost would be 0, below it negative: no price list means that.
    if (percent <= Money::fromInteger(-100)) {
        return Status::failure(QStringLiteral("Impossibile variare i costi del %1%: una riduzione deve restare sotto "
                                              "il 100%.")
                                   .arg(plainMoneyText(percent)));
    }

    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    const Result<SubtreeStart> from = startOf(db, start);
    if (!from)
        return from.status();
    if (percent.isZero())
        return {};

    const Money rate = rates::listSecondCurrencyRate(db, from->listId, rates::repricingDefault);
    const Result<NewValues> values = newValues(db, *from, percent, rate);
    if (!values)
        return values.status();

    const qsizetype total = values->reached;
    qsizetype done = 0;
    const auto report = [&]() { control.report(int(done), int(total)); };
    report();

    // Items left as they were count as done at once.
    done = total - qsizetype(values->rows.size());
    if (done > 0)
        report();
    const qsizetype kept = done;
    if (Status s = writeRepricedRows(db, RepricedColumn::Costo | repricedAmounts, values->rows, {},
                                     [&](qsizetype written) {
                                         done = kept + written;
                                         report();
                                         return !control.stopped();
                                     });
        !s)
        return control.stopped() ? BackgroundWrite::cancelledStatus() : s;
    if (control.stopped())
        return BackgroundWrite::cancelledStatus();
    return transaction.commit();
}

std::optional<Money> parsePercent(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([+\\-\\x{2212}]?)\\s*([0-9]*)(?:[.,]([0-9]+))?\\s*%?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || (match.capturedView(2).isEmpty() && match.capturedView(3).isEmpty()))
        return std::nullopt;
    const bool negative = !match.capturedView(1).isEmpty() && match.capturedView(1) != u"+";
    QString number = negative ? QStringLiteral("-") : QString();
    number += match.capturedView(2).isEmpty() ? QStringLiteral("0") : match.captured(2);
    if (!match.capturedView(3).isEmpty())
        number += italianLocale().decimalPoint() + match.captured(3);
    return parseMoney(number);
}

} // namespace brenzola
