// GetFreeID against one indexed point lookup of the same table, on a table of 100,000 items
// whose only gap is near the end: the case where a search from 1 upwards is at its slowest.
// Run it by hand to measure (build/bench/bench_freeid); the ratio is printed at the end.
// With BRENZOLA_TEST_PG_URL set the same pair also runs against that PostgreSQL server.

#include "app/Database.h"
#include "app/Transaction.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace brenzola;

namespace {

int rowCount()
{
    return qEnvironmentVariableIsSet("BRENZOLA_BENCH_SMOKE") ? 1000 : 100000;
}

int gap()
{
    return rowCount() - 10;
}

struct Engine {
    QString name;
    QString connection;
    std::unique_ptr<QTemporaryDir> dir;
    QString pgAdmin;
    QString pgDatabase;
};

std::map<QString, Engine> &engines()
{
    static std::map<QString, Engine> all;
    return all;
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
    auto &all = engines();
    if (auto found = all.find(engine); found != all.end())
        return QSqlDatabase::database(found->second.connection, false);

    Engine e;
    e.name = engine;
    e.connection = QStringLiteral("bench-") + engine;
    ConnectionDescription description;
    if (engine == QLatin1String("sqlite")) {
        e.dir = std::make_unique<QTemporaryDir>();
        description.filePath = e.dir->path() + QStringLiteral("/LISTINI.db");
    } else {
        auto server = ConnectionDescription::fromSetting(qEnvironmentVariable("BRENZOLA_TEST_PG_URL"),
                                                         qEnvironmentVariable("BRENZOLA_TEST_PG_PASSWORD"));
        if (!server)
            return {};
        e.pgAdmin = QStringLiteral("bench-admin");
        auto admin = database::connect(server.value(), e.pgAdmin);
        if (!admin)
            return {};
        description = server.value();
        description.databaseName = e.pgDatabase = QStringLiteral("brz_bench_%1").arg(QCoreApplication::applicationPid());
        QSqlQuery create(admin.value());
        create.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(e.pgDatabase));
        if (!create.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(e.pgDatabase)))
            return {};
    }
    auto db = database::open(description, e.connection);
    if (!db || !fill(db.value()))
        return {};
    if (engine != QLatin1String("sqlite")) {
        QSqlQuery analyze(db.value());
        analyze.exec(QStringLiteral("ANALYZE"));
    }
    all.emplace(engine, std::move(e));
    return db.value();
}

void cleanup()
{
    for (auto &[name, e] : engines()) {
        database::close(e.connection);
        if (!e.pgAdmin.isEmpty()) {
            {
                QSqlQuery drop(QSqlDatabase::database(e.pgAdmin, false));
                drop.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(e.pgDatabase));
            }
            database::close(e.pgAdmin);
        }
    }
    engines().clear();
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

// Keeps each benchmark's time per iteration so that the ratio comes from this one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList available{QStringLiteral("sqlite")};
    if (!qEnvironmentVariableIsEmpty("BRENZOLA_TEST_PG_URL"))
        available.append(QStringLiteral("postgresql"));
    for (const QString &engine : available) {
        const std::string suffix = engine.toStdString();
        benchmark::RegisterBenchmark(("GetFreeID/" + suffix).c_str(), BM_GetFreeID, engine);
        benchmark::RegisterBenchmark(("PointLookup/" + suffix).c_str(), BM_PointLookup, engine);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int status = 0;
    for (const QString &engine : available) {
        const std::string suffix = engine.toStdString();
        const auto freeId = reporter.times.find("GetFreeID/" + suffix);
        const auto lookup = reporter.times.find("PointLookup/" + suffix);
        if (freeId == reporter.times.end() || lookup == reporter.times.end()) {
            std::printf("%s: no result\n", suffix.c_str());
            status = 1;
            continue;
        }
        std::printf("%s, %d rows: GetFreeID / point lookup = %.2f (goal: at most 5)\n", suffix.c_str(), rowCount(),
                    freeId->second / lookup->second);
    }
    cleanup();
    benchmark::Shutdown();
    return status;
}
