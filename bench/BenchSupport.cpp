/*
 * Makes and keeps the filled databases the benchmarks run on, one per engine and prefix, in a
 * process-wide map that cleanup() empties; prepare() must come before preparedDescription() for
 * the same pair. SQLite files can also be cached in the temporary folder across runs, named by a
 * cache key and a fingerprint of the schema, so a schema change never reuses an old file. The fill
 * helpers build price lists in one transaction each, using recursive counting queries. runRatios()
 * registers each pair of benchmarks per engine, gathers their times through RatioReporter and
 * prints ours / reference. The memory readers take VmRSS from /proc.
 */
#include "BenchSupport.h"

#include "core/Database.h"
#include "core/Transaction.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace brenzola::bench {

namespace {

// One prepared database. dir owns the SQLite temporary folder, so the file lives exactly as long
// as the entry. pgAdmin and pgDatabase stay empty for SQLite, and cleanup() uses that to decide
// whether a server database must be dropped.
struct Engine {
    QString connection;
    std::unique_ptr<QTemporaryDir> dir;
    QString pgAdmin;
    QString pgDatabase;
    ConnectionDescription description;
};

// By engine and database prefix.
std::map<QString, Engine> &engines()
{
    // A function-local static, so the map exists on first use whatever the order of static
    // initialisation.
    static std::map<QString, Engine> all;
    return all;
}

QString engineKey(const QString &engine, const QString &databasePrefix)
{
    // For example, "sqlite" and "brz_bench_costchange" give "sqlite/brz_bench_costchange".
    return engine + u'/' + databasePrefix;
}

// What the program makes of an empty SQLite file, as a short fingerprint: the statements of
// every table, index and trigger. A cached database made under another schema is never used.
QString schemaFingerprint()
{
    // Worked out once per process. When the empty database cannot be opened, the static holds an
    // empty string for good, and prepare() then neither reads nor writes the cache.
    static const QString fingerprint = [] {
        QTemporaryDir dir;
        ConnectionDescription description;
        description.filePath = dir.path() + QStringLiteral("/schema.db");
        const QString connection = QStringLiteral("bench-schema");
        QByteArray statements;
        {
            auto db = database::open(description, connection);
            if (!db)
                return QString();
            QSqlQuery query(db.value());
            query.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name"));
            while (query.next())
                statements += query.value(0).toString().toUtf8() + '\n';
        }
        database::close(connection);
        return QString::fromLatin1(QCryptographicHash::hash(statements, QCryptographicHash::Sha1).toHex().left(12));
    }();
    return fingerprint;
}

QString cachedFile(const QString &databasePrefix, const QString &cacheKey, const QString &fingerprint)
{
    // For example, prefix "brz_bench_costchange" and key "1000000" give
    // <temp>/brenzola-bench-brz_bench_costchange-1000000-<fingerprint>.db.
    return QDir::tempPath() + QStringLiteral("/brenzola-bench-%1-%2-%3.db").arg(databasePrefix, cacheKey, fingerprint);
}

// Keeps a copy of the filled file for later runs, replacing the copies of older schemas.
// VACUUM INTO writes a whole, consistent file while the connection stays open.
void keepInCache(QSqlDatabase db, const QString &databasePrefix, const QString &cacheKey, const QString &fingerprint)
{
    const QString target = cachedFile(databasePrefix, cacheKey, fingerprint);
    // Writing to a ".part" name first means a failed or cut-short VACUUM never leaves a file under
    // the name that prepare() copies from.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    QSqlQuery vacuum(db);
    vacuum.prepare(QStringLiteral("VACUUM INTO ?"));
    vacuum.addBindValue(partial);
    if (!vacuum.exec()) {
        std::fprintf(stderr, "cannot cache the database: %s\n", qPrintable(vacuum.lastError().text()));
        return;
    }
    // The pattern also matches the current target, and removing it is needed because QFile::rename
    // does not overwrite an existing file.
    const QString older = QStringLiteral("brenzola-bench-%1-%2-*.db").arg(databasePrefix, cacheKey);
    for (const QFileInfo &file : QDir(QDir::tempPath()).entryInfoList({older}, QDir::Files))
        QFile::remove(file.filePath());
    QFile::rename(partial, target);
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
                     const std::function<bool(QSqlDatabase)> &fill, Analyze analyze, const QString &cacheKey)
{
    auto &all = engines();
    const QString key = engineKey(engine, databasePrefix);
    // A second call for the same engine and prefix gets the connection made the first time,
    // without opening it again. fill, analyze and cacheKey are then ignored.
    if (auto found = all.find(key); found != all.end())
        return QSqlDatabase::database(found->second.connection, false);

    // Stored in the map only once everything has succeeded. An early return leaves nothing behind,
    // so the next call tries again.
    Engine e;
    e.connection = QStringLiteral("bench-%1-%2").arg(engine, databasePrefix);
    ConnectionDescription description;
    const bool sqlite = engine == QLatin1String("sqlite");
    // Computed only for SQLite with a cache key. Without one, fingerprint stays empty, and that
    // empty value switches both the copy and keepInCache off.
    const QString fingerprint = sqlite && !cacheKey.isEmpty() ? schemaFingerprint() : QString();
    bool cached = false;
    if (sqlite) {
        e.dir = std::make_unique<QTemporaryDir>();
        description.filePath = e.dir->path() + QStringLiteral("/LISTINI.db");
        // The benchmarks may write: they work on a copy, and the cache stays as it was filled.
        cached = !fingerprint.isEmpty()
                 && QFile::copy(cachedFile(databasePrefix, cacheKey, fingerprint), description.filePath);
    } else {
        // Fails and returns a closed database when BRENZOLA_TEST_PG_URL cannot be read as a
        // setting.
        auto server = ConnectionDescription::fromSetting(qEnvironmentVariable("BRENZOLA_TEST_PG_URL"),
                                                         qEnvironmentVariable("BRENZOLA_TEST_PG_PASSWORD"));
        if (!server)
            return {};
        e.pgAdmin = QStringLiteral("bench-admin-") + databasePrefix;
        // The admin connection is registered under pgAdmin and stays open. cleanup() uses it to
        // drop the throw-away database.
        auto admin = database::connect(server.value(), e.pgAdmin);
        if (!admin)
            return {};
        description = server.value();
        // The process id keeps two runs against the same server out of each other's way.
        description.databaseName = e.pgDatabase =
            QStringLiteral("%1_%2").arg(databasePrefix).arg(QCoreApplication::applicationPid());
        QSqlQuery create(admin.value());
        // A failed DROP is ignored; only a failed CREATE ends the preparation.
        create.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(e.pgDatabase));
        if (!create.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(e.pgDatabase)))
            return {};
    }
    auto db = database::open(description, e.connection);
    // A copied cache file is used as it is, without fill(). A fresh database that fill() reports
    // as failed is returned closed.
    if (!db || (!cached && !fill(db.value())))
        return {};
    // A freshly filled PostgreSQL table has no statistics yet, and its plans would be guesses.
    // A cached SQLite file keeps the statistics it was made with.
    if (!cached && (!sqlite || analyze == Analyze::EveryEngine)) {
        QSqlQuery statistics(db.value());
        statistics.exec(QStringLiteral("ANALYZE"));
    }
    // The cache is written after ANALYZE, so the statistics go into the cached file.
    if (!cached && !fingerprint.isEmpty())
        keepInCache(db.value(), databasePrefix, cacheKey, fingerprint);
    e.description = description;
    all.emplace(key, std::move(e));
    return db.value();
}

std::optional<ConnectionDescription> preparedDescription(const QString &engine, const QString &databasePrefix)
{
    const auto found = engines().find(engineKey(engine, databasePrefix));
    if (found == engines().end())
        return std::nullopt;
    return found->second.description;
}

void cleanup()
{
    // Each entry's own connection is closed before its database is dropped through the admin
    // connection.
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
    // Clearing the map also deletes each SQLite temporary folder through Engine::dir.
    engines().clear();
}

RatioReporter::RatioReporter(Pick pick)
    : m_pick(pick)
{
}

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    // Runs that ended with an error are left out, so time() has nothing for them.
    for (const Run &run : runs) {
        if (run.error_occurred)
            continue;
        const std::string name = run.run_name.str();
        // Each iteration run overwrites the previous one, so the last repetition counts. Once a
        // median has been seen, later iteration runs with the same name no longer replace it.
        if (run.run_type == Run::RT_Iteration && !m_medians.count(name))
            m_times[name] = run.GetAdjustedRealTime();
        // With LastRun, m_medians stays empty, so only iteration times are kept.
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
            // Each benchmark is registered as name + "/" + engine, for example "Backup/sqlite",
            // and gets the engine as its extra argument.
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
            // Neither half has a time when both were filtered out, or when both ended with an
            // error; the pair is then left out quietly.
            if (!ours && !reference)
                continue; // left out by --benchmark_filter
            if (!ours || !reference) {
                std::printf("%s, %s: no result\n", engine.toUtf8().constData(), ratio.label);
                status = 1;
                continue;
            }
            // The ratio is ours divided by reference, so 1.5 means ours took half as long again.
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
    // The values are bound by position, in the order of the ? marks.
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
    // transaction.commit() is reached only when every statement before it succeeded, because &&
    // stops at the first failure.
    Transaction transaction(db);
    const QString percentColumns =
        shape.itemPercentages ? QStringLiteral(", \"curRicaricoPercentuale\", \"curScontoPercentuale\"") : QString();
    const QString percentValues = shape.itemPercentages ? QStringLiteral(", 300000, 100000") : QString();
    // Levels are numbered from 1. With depth 5, levels 1 and 6 start chains (parent 0), and level
    // 2 hangs from 1. Letters go by (x − 1) % depth: E for a chain's start, then D, C, B, and A
    // for every position from the fifth on. Items x = 1 … levels × itemsPerLevel go to level (x −
    // 1) / itemsPerLevel + 1, so with 50 per level item 50 is in level 1 and item 51 in level 2.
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

bool fillPrintedList(QSqlDatabase db, qint64 listId, int items)
{
    NestedList shape;
    shape.listId = listId;
    shape.itemsPerLevel = 50;
    // The list gets whole levels only, and at least one: 120 items give 2 levels of 50 (100
    // items), and 10 items give one level of 50.
    shape.levels = std::max(1, items / shape.itemsPerLevel);
    return fillNestedList(db, shape)
        && run(db, QStringLiteral("UPDATE \"tblListini\" SET \"bolCodice\" = 1, \"bolDescrizione\" = 1, "
                                  "\"bolUnitàDiMisura\" = 1, \"bolValutaBase\" = 1 WHERE \"IDListino\" = ?"),
               {listId});
}

bool fillNestedList(QSqlDatabase db, const NestedList &shape)
{
    // Level x (from 0 inside the list) is number k = x mod levelsPerTop of tree t = x div
    // levelsPerTop; below the tree's head, level k hangs from level (k − 1) div fanOut of the
    // same tree.
    Transaction transaction(db);
    // The level series runs x = 0 … levels − 1. A level starts a tree when x % levelsPerTop is 0.
    // Otherwise its parent is firstLevelId + (x / levelsPerTop) × levelsPerTop + (x % levelsPerTop
    // − 1) / fanOut. With firstLevelId 1, 100 levels per tree and a fan-out of 10: x = 10 hangs
    // from 1, x = 11 from 2, and x = 105 from 101, the head of the second tree. Item x gets level
    // firstLevelId + x / itemsPerLevel, and a price twice its cost.
    return run(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"bolAperto\") VALUES (?, ?, ?)"),
               {shape.listId, QStringLiteral("Listino %1").arg(shape.listId), shape.open})
        && run(db,
               QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                              "INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                              "\"strDescrizione\") "
                              "SELECT CAST(? AS integer) + x, CASE WHEN x % ? = 0 THEN 0 "
                              "ELSE CAST(? AS integer) + x / ? * ? + (x % ? - 1) / ? END, CAST(? AS integer), "
                              "'Livello ' || (x + 1) FROM n"),
               {shape.levels - 1, shape.firstLevelId, shape.levelsPerTop, shape.firstLevelId, shape.levelsPerTop,
                shape.levelsPerTop, shape.levelsPerTop, shape.fanOut, shape.listId})
        && run(db,
               QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                              "INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                              "\"strDescrizione\", \"curCosto\", \"curAliquotaIVA\", \"curPrezzoValutaBase\") "
                              "SELECT CAST(? AS integer) + x, CAST(? AS integer) + x / ?, 'C-' || (x + 1), "
                              "CASE x % 4 WHEN 0 THEN 'vite ' WHEN 1 THEN 'Bullone ' WHEN 2 THEN 'dado ' "
                              "ELSE 'Rondella ' END || (x % 100003 * 7919 % 100003), "
                              "10000 * (x % 977 + 1), 220000, 20000 * (x % 977 + 1) FROM n"),
               {qint64(shape.items()) - 1, shape.firstItemId, shape.firstLevelId, shape.itemsPerLevel})
        && transaction.commit().ok();
}

NestedList openListShape(bool large)
{
    NestedList list;
    // The sizes are 20,000 levels (1,000,000 items), 200 levels in a smoke run (10,000 items), or
    // 20 levels (1,000 items).
    list.levels = large ? (smoke() ? 200 : 20000) : 20;
    // The cap keeps a small list to one tree: 20 levels give levelsPerTop 20 and one top level.
    list.levelsPerTop = std::min(list.levels, 100);
    return list;
}

QString openListPrefix(bool large)
{
    // The item count goes into the prefix, for example "brz_bench_openlist_1000000", so a smoke
    // run's smaller list never shares a database with the full one.
    return QStringLiteral("brz_bench_openlist_%1").arg(openListShape(large).items());
}

QSqlDatabase prepareOpenList(const QString &engine, bool large)
{
    const NestedList list = openListShape(large);
    // The lambda holds its own copy of the shape, and the item count doubles as the cache key.
    return prepare(
        engine, openListPrefix(large), [list](QSqlDatabase db) { return fillNestedList(db, list); },
        Analyze::EveryEngine, QString::number(list.items()));
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

long settledResidentKiB()
{
    // glibc's malloc_trim(0) hands free heap memory back to the system before VmRSS is read.
    malloc_trim(0);
    return residentKiB();
}

} // namespace brenzola::bench
