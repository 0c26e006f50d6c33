#include "BenchSupport.h"

#include "core/Database.h"
#include "core/Transaction.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace brenzola::bench {

namespace {

struct Engine {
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

} // namespace

bool smoke()
{
    return qEnvironmentVariableIsSet("BRENZOLA_BENCH_SMOKE");
}

QStringList engineNames()
{
    QStringList available{QStringLiteral("sqlite")};
    if (!qEnvironmentVariableIsEmpty("BRENZOLA_TEST_PG_URL"))
        available.append(QStringLiteral("postgresql"));
    return available;
}

QSqlDatabase prepare(const QString &engine, const QString &databasePrefix,
                     const std::function<bool(QSqlDatabase)> &fill, Analyze analyze)
{
    auto &all = engines();
    if (auto found = all.find(engine); found != all.end())
        return QSqlDatabase::database(found->second.connection, false);

    Engine e;
    e.connection = QStringLiteral("bench-") + engine;
    ConnectionDescription description;
    const bool sqlite = engine == QLatin1String("sqlite");
    if (sqlite) {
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
        // The process id keeps two runs against the same server out of each other's way.
        description.databaseName = e.pgDatabase =
            QStringLiteral("%1_%2").arg(databasePrefix).arg(QCoreApplication::applicationPid());
        QSqlQuery create(admin.value());
        create.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(e.pgDatabase));
        if (!create.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(e.pgDatabase)))
            return {};
    }
    auto db = database::open(description, e.connection);
    if (!db || !fill(db.value()))
        return {};
    // A freshly filled PostgreSQL table has no statistics yet, and its plans would be guesses.
    if (!sqlite || analyze == Analyze::EveryEngine) {
        QSqlQuery statistics(db.value());
        statistics.exec(QStringLiteral("ANALYZE"));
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
                // FORCE: a connection Qt still holds somewhere must not keep the database alive.
                QSqlQuery drop(QSqlDatabase::database(e.pgAdmin, false));
                drop.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(e.pgDatabase));
            }
            database::close(e.pgAdmin);
        }
    }
    engines().clear();
}

RatioReporter::RatioReporter(Pick pick)
    : m_pick(pick)
{
}

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        if (run.error_occurred)
            continue;
        const std::string name = run.run_name.str();
        if (run.run_type == Run::RT_Iteration && !m_medians.count(name))
            m_times[name] = run.GetAdjustedRealTime();
        if (m_pick == Pick::PreferMedian && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
            m_medians.insert(name);
            m_times[name] = run.GetAdjustedRealTime();
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

std::optional<double> RatioReporter::time(const std::string &name) const
{
    const auto found = m_times.find(name);
    if (found == m_times.end())
        return std::nullopt;
    return found->second;
}

int runRatios(int &argc, char **argv, std::initializer_list<Ratio> ratios, const std::string &scale,
              benchmark::TimeUnit unit)
{
    const QStringList available = engineNames();
    for (const QString &engine : available) {
        const std::string suffix = "/" + engine.toStdString();
        for (const Ratio &ratio : ratios) {
            benchmark::RegisterBenchmark((ratio.ours + suffix).c_str(), ratio.oursRun, engine)->Unit(unit);
            benchmark::RegisterBenchmark((ratio.reference + suffix).c_str(), ratio.referenceRun, engine)->Unit(unit);
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(RatioReporter::Pick::PreferMedian);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int status = 0;
    for (const QString &engine : available) {
        const std::string suffix = "/" + engine.toStdString();
        for (const Ratio &ratio : ratios) {
            const auto ours = reporter.time(ratio.ours + suffix);
            const auto reference = reporter.time(ratio.reference + suffix);
            if (!ours && !reference)
                continue; // left out by --benchmark_filter
            if (!ours || !reference) {
                std::printf("%s, %s: no result\n", engine.toUtf8().constData(), ratio.label);
                status = 1;
                continue;
            }
            std::printf("%s, %s: %s = %.2f (goal: at most %g)\n", engine.toUtf8().constData(), scale.c_str(), ratio.label,
                        *ours / *reference, ratio.goal);
        }
    }
    cleanup();
    benchmark::Shutdown();
    return status;
}

bool run(QSqlDatabase db, const QString &sql, const QVariantList &values)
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

bool fillChainedList(QSqlDatabase db, const ChainedList &shape)
{
    Transaction transaction(db);
    const QString percentColumns =
        shape.itemPercentages ? QStringLiteral(", \"curRicaricoPercentuale\", \"curScontoPercentuale\"") : QString();
    const QString percentValues = shape.itemPercentages ? QStringLiteral(", 300000, 100000") : QString();
    return run(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (?, 'Listino')"),
               {shape.listId})
        && run(db,
               QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                              "INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                              "\"strDescrizione\") "
                              "SELECT x, CASE WHEN (x - 1) % ? = 0 THEN 0 ELSE x - 1 END, CAST(? AS integer), "
                              "CASE (x - 1) % ? WHEN 0 THEN 'E' WHEN 1 THEN 'D' WHEN 2 THEN 'C' WHEN 3 THEN 'B' "
                              "ELSE 'A' END || ' livello' FROM n"),
               {shape.levels, shape.depth, shape.listId, shape.depth})
        && run(db,
               QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                              "INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strDescrizione\", "
                              "\"curCosto\", \"curAliquotaIVA\"%1) "
                              "SELECT x, (x - 1) / ? + 1, 'Voce', 10000 * (x % 977 + 1), 220000%2 FROM n")
                   .arg(percentColumns, percentValues),
               {shape.levels * shape.itemsPerLevel, shape.itemsPerLevel})
        && transaction.commit().ok();
}

} // namespace brenzola::bench
