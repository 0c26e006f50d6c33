// A backup of the 1,000,000-item database the start-up benchmarks open (20,000 levels, the
// items with their texts and prices) against the SQLite shell's own ".backup" of the same file:
// the online backup done the plainest way, by the tool every SQLite user knows. Ours also
// holds one read transaction over the copy and counts every table of the new file.
// Run it by hand to measure (build/bench/bench_backup); the ratio is printed at the end. The
// shell needs the sqlite3 package (scripts/setup.sh). On a server there is no shell to compare
// with, so the pair runs on SQLite only.

#include "BenchSupport.h"

#include "core/BackgroundWrite.h"
#include "core/Backup.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace brenzola;

namespace {

QSqlDatabase prepare(const QString &engine, benchmark::State &state)
{
    if (engine != QLatin1String("sqlite")) {
        state.SkipWithError("the shell's .backup reads SQLite files only");
        return {};
    }
    QSqlDatabase db = bench::prepareOpenList(engine, true);
    if (!db.isOpen())
        state.SkipWithError("database not available");
    return db;
}

void BM_Backup(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine, state);
    if (!db.isOpen())
        return;
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        const QString path = dir.filePath(QStringLiteral("copia-%1.db").arg(n++));
        const auto written = backup::write(db, path, WriteControl());
        if (!written) {
            state.SkipWithError(qPrintable(written.error()));
            return;
        }
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
}

void BM_ShellBackup(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = prepare(engine, state);
    if (!db.isOpen())
        return;
    const QString source = db.databaseName();
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        const QString path = dir.filePath(QStringLiteral("shell-%1.db").arg(n++));
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {source, QStringLiteral(".backup '%1'").arg(path)});
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0) {
            state.SkipWithError("sqlite3 .backup failed (is the sqlite3 package installed?)");
            return;
        }
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::runRatios(argc, argv, {{"Backup", BM_Backup, "ShellBackup", BM_ShellBackup,
                                          "backup / sqlite3 .backup", 2}},
                            std::to_string(bench::openListShape(true).items()) + " items");
}
