// Writing the web catalogue of a list of 10,000 items in 200 levels, against writing the same
// bytes to the same files with plain writes: the cost of reading the list and making the
// pages, in each theme. Run it by hand to measure (build/bench/bench_catalogue); the ratios
// are printed at the end (goal: at most 2).

#include "BenchSupport.h"

#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "web/CatalogueWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace brenzola;

namespace {

// 200 levels of 50 give 10,000 items; a smoke run has 10 levels, so 500 items.
int levels()
{
    return bench::smoke() ? 10 : 200;
}

constexpr int itemsPerLevel = 50;

// Every level is a top level (parent 0). Item x goes to level (x − 1) / 50 + 1. Its description
// carries non-ASCII characters, and its note has a line break bound as a value between two lines
// of text.
bool fill(QSqlDatabase db)
{
    Transaction transaction(db);
    return sql::execute(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"strIntestazione\") "
                                           "VALUES (1, 'Catalogo', 'Via Roma 1')"))
        && sql::execute(db,
                        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                                       "INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                       "\"strDescrizione\") SELECT x, 0, 1, 'Scaffale ' || x FROM n"),
                        {levels()})
        && sql::execute(db,
                        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                                       "INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                       "\"strDescrizione\", \"curPrezzoValutaBase\", \"curPrezzoValuta2\", \"strAnnotazioni\") "
                                       "SELECT x, (x - 1) / ? + 1, 'C' || x, 'Voce numero ' || x || ' à €', 10000 * x, 5 * x, "
                                       "'Prima riga' || CAST(? AS TEXT) || 'seconda' FROM n"),
                        {levels() * itemsPerLevel, itemsPerLevel, QStringLiteral("\n")})
        && transaction.commit().ok();
}

catalogue::Options optionsFor(const QString &destination, catalogue::Theme theme)
{
    catalogue::Options options;
    options.theme = theme;
    options.listId = 1;
    options.destination = destination;
    options.header = QStringLiteral("Il catalogo");
    options.upperText = QStringLiteral("Benvenuti");
    options.footer = QStringLiteral("Rossi & figli");
    options.withListHeader = true;
    return options;
}

// Classic expects one page per item plus one, so 10,001 pages for 10,000 items. Modern is always a
// single page.
int pagesOf(catalogue::Theme theme)
{
    return theme == catalogue::Theme::Modern ? 1 : levels() * itemsPerLevel + 1;
}

void writeCatalogue(benchmark::State &state, const QString &engine, catalogue::Theme theme)
{
    // writeCatalogue and writePlainly use the same prefix, so prepare() fills the database once
    // and both read the same list.
    QSqlDatabase db = bench::prepare(engine, QStringLiteral("brz_bench_catalogue"), fill);
    QTemporaryDir destination;
    if (!db.isOpen() || !destination.isValid()) {
        state.SkipWithError("database or folder not available");
        return;
    }
    for (auto _ : state) {
        const auto written = catalogue::write(db, optionsFor(destination.path(), theme));
        // A run that writes the wrong number of pages counts as an error, so an incomplete
        // catalogue cannot pass for a fast one.
        if (!written || written->pages != pagesOf(theme)) {
            state.SkipWithError(written ? "pages missing" : qPrintable(written.error()));
            return;
        }
    }
    state.counters["pages"] = double(pagesOf(theme));
}

// The same files with the same bytes, written one by one into the emptied folder, as the
// writer does.
void writePlainly(benchmark::State &state, const QString &engine, catalogue::Theme theme)
{
    QSqlDatabase db = bench::prepare(engine, QStringLiteral("brz_bench_catalogue"), fill);
    QTemporaryDir destination;
    // The real writer runs once before timing, to produce the exact files that are then rewritten.
    if (!db.isOpen() || !destination.isValid() || !catalogue::write(db, optionsFor(destination.path(), theme))) {
        state.SkipWithError("catalogue not written");
        return;
    }
    // Only the files directly in the "Catalogo" folder are collected; entryList with QDir::Files
    // does not go into subfolders.
    const QDir folder(destination.filePath(QStringLiteral("Catalogo")));
    QList<std::pair<QString, QByteArray>> pages;
    for (const QString &name : folder.entryList(QDir::Files)) {
        QFile page(folder.filePath(name));
        if (!page.open(QIODevice::ReadOnly)) {
            state.SkipWithError("page unreadable");
            return;
        }
        pages.append({folder.filePath(name), page.readAll()});
    }
    for (auto _ : state) {
        // Every iteration first removes all pages and then writes each one anew, matching the
        // emptied folder the writer starts from.
        for (const auto &[path, bytes] : std::as_const(pages))
            QFile::remove(path);
        for (const auto &[path, bytes] : std::as_const(pages)) {
            QFile page(path);
            // A short write counts as a failure, as does a file that cannot be opened.
            if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate) || page.write(bytes) != bytes.size()) {
                state.SkipWithError("page not written");
                return;
            }
        }
    }
}

void BM_Catalogue(benchmark::State &state, const QString &engine)
{
    writeCatalogue(state, engine, catalogue::Theme::Classic);
}

void BM_PlainWrites(benchmark::State &state, const QString &engine)
{
    writePlainly(state, engine, catalogue::Theme::Classic);
}

// The modern page of the same list: one page, its texts escaped, against the same bytes.
void BM_ModernCatalogue(benchmark::State &state, const QString &engine)
{
    writeCatalogue(state, engine, catalogue::Theme::Modern);
}

void BM_ModernPlainWrites(benchmark::State &state, const QString &engine)
{
    writePlainly(state, engine, catalogue::Theme::Modern);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // For example, "10000 items in 200 levels", or "500 items in 10 levels" in a smoke run.
    const std::string scale = std::to_string(levels() * itemsPerLevel) + " items in " + std::to_string(levels()) + " levels";
    // Both pairs share the goal of a ratio of at most 2.
    return bench::runRatios(argc, argv,
                            {{"Catalogue", BM_Catalogue, "PlainWrites", BM_PlainWrites, "catalogue / plain writes", 2},
                             {"ModernCatalogue", BM_ModernCatalogue, "ModernPlainWrites", BM_ModernPlainWrites,
                              "modern catalogue / plain writes", 2}},
                            scale);
}
