// Importing a supplier's CSV of 100,000 rows into a list that already holds half of the codes
// (50,000 changed costs, 50,000 new items), from reading the file to the commit, against one
// bulk insert of the same 100,000 rows in one transaction: a prepared statement per row on
// SQLite, arrays through unnest on PostgreSQL. Run it by
// hand to measure (build/bench/bench_supplierimport); the ratio is printed at the end (goal:
// at most 3), and peak_MiB tells the most the process held (goal: under 300 MiB).

#include "BenchSupport.h"

#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "supplier/SupplierFile.h"
#include "supplier/SupplierImport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

using namespace brenzola;

namespace {

int rows()
{
    return bench::smoke() ? 1000 : 100000;
}

int storedItems()
{
    return rows() / 2;
}

bool fill(QSqlDatabase db)
{
    Transaction transaction(db);
    return sql::execute(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (1, 'Fornitore')"))
        && sql::execute(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                           "\"strDescrizione\", \"curRicarico\", \"curSconto\") "
                                           "VALUES (1, 0, 1, 'Ferramenta', 300000, 50000)"))
        && sql::execute(db,
                        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                                       "INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                       "\"strDescrizione\", \"strUnitàDiMisura\", \"curCosto\", \"curAliquotaIVA\") "
                                       "SELECT x, 1, 'F' || x, 'Articolo ' || x, 'PZ', 10000, 220000 FROM n"),
                        {storedItems()})
        && transaction.commit().ok();
}

// Back to the filled state: the stored items' first cost, no new items.
bool reset(QSqlDatabase db)
{
    Transaction transaction(db);
    return sql::execute(db, QStringLiteral("DELETE FROM \"tblVociListini\" WHERE \"IDVoceListino\" > ?"), {storedItems()})
        && sql::execute(db, QStringLiteral("UPDATE \"tblVociListini\" SET \"curCosto\" = 10000"))
        && transaction.commit().ok();
}

// The reset of each iteration, outside the time measured.
bool resetUntimed(benchmark::State &state, QSqlDatabase db)
{
    state.PauseTiming();
    const bool clean = reset(db);
    state.ResumeTiming();
    if (!clean)
        state.SkipWithError("reset failed");
    return clean;
}

// Every stored code with a new cost, then as many codes the list does not hold.
QByteArray supplierFile()
{
    QByteArray text = "Codice;Descrizione;UM;Prezzo;IVA\r\n";
    for (int i = 1; i <= rows(); ++i)
        text += "F" + QByteArray::number(i) + ";Articolo " + QByteArray::number(i) + ";PZ;" + QByteArray::number(i % 900 + 2)
                + ",75;22\r\n";
    return text;
}

void BM_Import(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = bench::prepare(engine, QStringLiteral("brz_bench_import"), fill);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("fornitore.csv"));
    QFile file(path);
    if (!db.isOpen() || !file.open(QIODevice::WriteOnly) || file.write(supplierFile()) < 0) {
        state.SkipWithError("database or file not available");
        return;
    }
    file.close();
    const supplier::Mapping mapping{0, 1, 2, 3, 4, true, false, false, QChar()};
    for (auto _ : state) {
        if (!resetUntimed(state, db))
            return;
        // As --import runs: the file read, then planned and written in one transaction.
        const Result<supplier::Table> table = supplier::readFile(path);
        const Result<supplier::Plan> plan = table ? supplier::apply(db, 1, *table, mapping)
                                                  : Result<supplier::Plan>::failure(table.error());
        if (!plan || plan->count(supplier::Outcome::Refused) != 0) {
            state.SkipWithError(plan ? "rows refused" : qPrintable(plan.error()));
            return;
        }
    }
    state.counters["rows"] = double(rows());
    // The most this process has held at once, the fixture and the database's own cache
    // included: the import of the whole file must stay well under 300 MiB.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

constexpr char columns[] = "\"IDVoceListino\", \"IDLivello\", \"strCodice\", \"curCosto\", \"curAliquotaIVA\", "
                          "\"curRicaricoPercentuale\", \"curRicaricoImporto\", \"curScontoPercentuale\", "
                          "\"curScontoImporto\", \"curPrezzoValutaBase\", \"curPrezzoValuta2\", \"strDescrizione\", "
                          "\"strUnitàDiMisura\"";

// A file's engine: one prepared statement, executed once per row.
bool insertRows(QSqlDatabase db, qint64 first)
{
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO \"tblVociListini\" (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                            .arg(QString::fromUtf8(columns))))
        return false;
    for (int i = 0; i < rows(); ++i) {
        for (const QVariant &value : QVariantList{first + i, 1, QStringLiteral("F%1").arg(i), 27500, 220000, 300000, 10000,
                                                   50000, 2000, 40000, 40000, QStringLiteral("Articolo %1").arg(i),
                                                   QStringLiteral("PZ")})
            insert.addBindValue(value);
        if (!insert.exec())
            return false;
    }
    return true;
}

// A server's: one array per column through unnest, 5,000 rows a statement, as the import
// itself writes to a server.
bool insertArrays(QSqlDatabase db, qint64 first)
{
    constexpr int perStatement = 5000;
    for (int start = 0; start < rows(); start += perStatement) {
        const int count = std::min(perStatement, rows() - start);
        QStringList ids, codes, descriptions;
        for (int i = start; i < start + count; ++i) {
            ids.append(QString::number(first + i));
            codes.append(QStringLiteral("\"F%1\"").arg(i));
            descriptions.append(QStringLiteral("\"Articolo %1\"").arg(i));
        }
        const auto same = [count](const QString &value) {
            return u'{' + QStringList(count, value).join(u',') + u'}';
        };
        const QString bigints = QStringLiteral("CAST(? AS bigint[])");
        const QString texts = QStringLiteral("CAST(? AS text[])");
        const QString sql = QStringLiteral("INSERT INTO \"tblVociListini\" (%1) SELECT * FROM unnest(%2)")
                                .arg(QString::fromUtf8(columns), QStringList{bigints, bigints, texts, bigints, bigints, bigints,
                                                                          bigints, bigints, bigints, bigints, bigints,
                                                                          texts, texts}
                                                                 .join(QStringLiteral(", ")));
        if (!sql::execute(db, sql,
                          {u'{' + ids.join(u',') + u'}', same(QStringLiteral("1")), u'{' + codes.join(u',') + u'}',
                           same(QStringLiteral("27500")), same(QStringLiteral("220000")), same(QStringLiteral("300000")),
                           same(QStringLiteral("10000")), same(QStringLiteral("50000")), same(QStringLiteral("2000")),
                           same(QStringLiteral("40000")), same(QStringLiteral("40000")),
                           u'{' + descriptions.join(u',') + u'}', same(QStringLiteral("PZ"))}))
            return false;
    }
    return true;
}

// The same 100,000 rows, every column the import writes, in the bulk insert each engine does
// best with.
void BM_BulkInsert(benchmark::State &state, const QString &engine)
{
    QSqlDatabase db = bench::prepare(engine, QStringLiteral("brz_bench_import"), fill);
    if (!db.isOpen()) {
        state.SkipWithError("database not available");
        return;
    }
    const qint64 first = storedItems() + 1;
    for (auto _ : state) {
        if (!resetUntimed(state, db))
            return;
        Transaction transaction(db);
        if (!(db.driverName() == QLatin1String("QPSQL") ? insertArrays(db, first) : insertRows(db, first))) {
            state.SkipWithError("insert failed");
            return;
        }
        if (!transaction.commit()) {
            state.SkipWithError("commit failed");
            return;
        }
    }
    reset(db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::runRatios(argc, argv, {{"Import", BM_Import, "BulkInsert", BM_BulkInsert, "import / bulk insert", 3}},
                            std::to_string(rows()) + " rows");
}
