// GetFreeID against one indexed point lookup of the same table, on a table of 100,000 items
// whose only gap is near the end: the case where a search from 1 upwards is at its slowest.
// Run it by hand to measure (build/bench/bench_freeid); the ratio is printed at the end.
// With BRENZOLA_TEST_PG_URL set the same pair also runs against that PostgreSQL server.

#include "BenchSupport.h"

#include "core/Database.h"
#include "core/Transaction.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace brenzola;

namespace {

int rowCount()
{
    return bench::smoke() ? 1000 : 100000;
}

int gap()
{
    return rowCount() - 10;
}

bool fill(QSqlDatabase db)
{
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
        "INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strDescrizione\") "
        "SELECT x, 1, 'Voce' FROM n WHERE x <> ?"));
    insert.addBindValue(rowCount());
    insert.addBindValue(gap());
    if (!insert.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(insert.lastError().text()));
        return false;
    }
    return true;
}

QSqlDatabase prepare(const QString &engine)
{
    return bench::prepare(engine, QStringLiteral("brz_bench"), fill);
}

void BM_GetFreeID(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    Transaction transaction(db);
    for (auto _ : state) {
        const Result<int> id = GetFreeID(transaction, QStringLiteral("tblVociListini"), QStringLiteral("IDVoceListino"));
        if (!id || id.value() != gap()) {
            state.SkipWithError("wrong identifier");
            return;
        }
        benchmark::DoNotOptimize(id.value());
    }
}

void BM_PointLookup(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    Transaction transaction(db);
    int key = 1;
    for (auto _ : state) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT \"IDVoceListino\" FROM \"tblVociListini\" WHERE \"IDVoceListino\" = ?"));
        query.addBindValue(key);
        if (!query.exec() || !query.next()) {
            state.SkipWithError("lookup failed");
            return;
        }
        benchmark::DoNotOptimize(query.value(0).toInt());
        key = key % (gap() - 1) + 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::runRatios(argc, argv, {{"GetFreeID", BM_GetFreeID, "PointLookup", BM_PointLookup,
                                          "GetFreeID / point lookup", 5}},
                            std::to_string(rowCount()) + " rows", benchmark::kNanosecond);
}
