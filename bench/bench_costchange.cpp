// A cost change of a whole list against the cheapest thing the database could do to the same
// rows: one plain UPDATE of the same five item columns. The list holds 1,000,000 items in
// 20,000 levels five deep, each level named so that it sorts before its parent. Run it by
// hand to measure (build/bench/bench_costchange); the ratio is printed at the end. With
// BRENZOLA_TEST_PG_URL set the same pair also runs against that PostgreSQL server.

#include "BenchSupport.h"

#include "core/Transaction.h"
#include "pricing/CostChange.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace brenzola;

namespace {

constexpr int depth = 5;
constexpr qint64 listId = 1;

int levelCount()
{
    return bench::smoke() ? 20 : 20000;
}

int itemsPerLevel()
{
    return bench::smoke() ? 15 : 50;
}

int itemCount()
{
    return levelCount() * itemsPerLevel();
}

bool run(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

// Chains of five levels: level n hangs from n − 1 unless it starts a chain. The deeper a
// level, the earlier its letter. Every item has its own VAT, markup and discount.
bool fill(QSqlDatabase db)
{
    Transaction transaction(db);
    return run(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (?, 'Listino')"),
               {listId})
        && run(db,
               QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                              "INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                              "\"strDescrizione\") "
                              "SELECT x, CASE WHEN (x - 1) % ? = 0 THEN 0 ELSE x - 1 END, CAST(? AS integer), "
                              "CASE (x - 1) % ? WHEN 0 THEN 'E' WHEN 1 THEN 'D' WHEN 2 THEN 'C' WHEN 3 THEN 'B' "
                              "ELSE 'A' END || ' livello' FROM n"),
               {levelCount(), depth, listId, depth})
        && run(db,
               QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                              "INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strDescrizione\", "
                              "\"curCosto\", \"curAliquotaIVA\", \"curRicaricoPercentuale\", \"curScontoPercentuale\") "
                              "SELECT x, (x - 1) / ? + 1, 'Voce', 10000 * (x % 977 + 1), 220000, 300000, 100000 FROM n"),
               {itemCount(), itemsPerLevel()})
        && transaction.commit().ok();
}

QSqlDatabase prepare(const QString &engine)
{
    return bench::prepare(engine, QStringLiteral("brz_bench_costchange"), fill);
}

// Every item of the list reached and repriced: checked once per engine after the runs, so
// that a fast but incomplete cost change cannot pass for a good one.
bool everyItemRepriced(QSqlDatabase db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblVociListini\" WHERE \"curPrezzoValutaBase\" > \"curCosto\" "
                                     "AND \"curRicaricoImporto\" > 0"))
        && query.next() && query.value(0).toInt() == itemCount();
}

void BM_ChangeCosts(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    // Up and down in turn, so that every run really changes every row and the costs stay
    // where they were.
    bool up = true;
    for (auto _ : state) {
        const Status status = ChangeCosts(db, {RepricingStart::Kind::List, listId},
                                          Money::fromInteger(up ? 10 : -10));
        if (!status) {
            state.SkipWithError(qPrintable(status.error()));
            return;
        }
        up = !up;
    }
    if (!everyItemRepriced(db))
        state.SkipWithError("not every item was repriced");
    state.counters["items"] = itemCount();
}

// The same rows and columns in one statement, with arithmetic the engine does by itself.
void BM_BulkUpdate(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    bool up = true;
    for (auto _ : state) {
        Transaction transaction(db);
        const int percent = up ? 110 : 91;
        const bool done = run(
            db,
            QStringLiteral(
                "UPDATE \"tblVociListini\" SET \"curCosto\" = \"curCosto\" * ? / 100, "
                "\"curRicaricoImporto\" = \"curCosto\" * 3 / 10, \"curScontoImporto\" = \"curCosto\" / 10, "
                "\"curPrezzoValutaBase\" = \"curCosto\" * 2, \"curPrezzoValuta2\" = \"curCosto\" * 2 "
                "WHERE \"IDLivello\" IN (SELECT \"IDLivello\" FROM \"tblLivelli\" WHERE \"IDListino\" = ?)"),
            {percent, listId});
        if (!done || !transaction.commit()) {
            state.SkipWithError("update failed");
            return;
        }
        up = !up;
    }
    state.counters["items"] = itemCount();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string scale = std::to_string(itemCount()) + " items in " + std::to_string(levelCount()) + " levels";
    return bench::runRatios(argc, argv, {{"ChangeCosts", BM_ChangeCosts, "BulkUpdate", BM_BulkUpdate,
                                          "ChangeCosts / bulk UPDATE", 2}},
                            scale);
}
