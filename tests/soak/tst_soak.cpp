// Several people at work on one database at once: worker processes (this same program, started
// with --worker) run a random mix of the price-list operations against one SQLite file or one
// PostgreSQL database for a while, and then the lists must still hold together.
//
// BRENZOLA_SOAK_SECONDS sets how long the workers run (60 by default), BRENZOLA_SOAK_WORKERS
// how many there are (4) and BRENZOLA_SOAK_MIX the number of their random mix (printed at the
// start, so that a run can be repeated with the same choices).

#include "soak/SoakChecks.h"
#include "soak/SoakWorker.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace brenzola;
using brenzola::test::TestDatabase;

namespace {

int setting(const char *name, int whenUnset)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : whenUnset;
}

// Three files of one supplier at different times: each shares codes with the others, at
// other costs, so that imports of them change one another's items.
QStringList writeSupplierFiles(const QString &folder)
{
    struct File {
        int from;
        int to;
        int cents;
    };
    const File files[] = {{1, 40, 0}, {21, 60, 35}, {11, 50, 90}};
    QStringList paths;
    int n = 0;
    for (const File &file : files) {
        const QString path = QStringLiteral("%1/fornitore-%2.csv").arg(folder).arg(++n);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write("Codice;Descrizione;UM;Costo;IVA\r\n");
        for (int code = file.from; code <= file.to; ++code) {
            out.write(QStringLiteral("F-%1;Articolo %1;PZ;%2,%3;22\r\n")
                          .arg(code, 4, 10, QLatin1Char('0'))
                          .arg(10 + code)
                          .arg(file.cents, 2, 10, QLatin1Char('0'))
                          .toUtf8());
        }
        paths.append(path);
    }
    return paths;
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    QTemporaryDir m_files;

    QSqlDatabase db() const { return m_database->db(); }

    // Where the workers find the database: the file, or the server's address.
    QString databaseSetting() const
    {
        const ConnectionDescription &description = m_database->description();
        if (!description.isPostgreSql())
            return description.filePath;
        return QStringLiteral("postgresql://%1@%2:%3/%4")
            .arg(description.userName, description.host)
            .arg(description.port)
            .arg(description.databaseName);
    }

    // Two supplier lists with two levels each, and three lists of the shop's own with levels
    // two deep and a few items in each level, all made as the windows make them.
    soak::Setup makeStartingLists(quint64 mix)
    {
        soak::Setup setup;
        [&] {
            QVERIFY(test::exec(db(), QStringLiteral("INSERT INTO \"tblValute\" (\"strDenominazione\", \"curCambio\") VALUES (?, ?)"),
                               {QStringLiteral("Franco svizzero"), qlonglong(9350)}));
            QSqlQuery currency(db());
            QVERIFY(currency.exec(QStringLiteral("SELECT MAX(\"IDValuta\") FROM \"tblValute\"")) && currency.next());
            setup.currencyId = currency.value(0).toLongLong();
            setup.supplierFiles = writeSupplierFiles(m_files.path());
            QCOMPARE(setup.supplierFiles.size(), 3);

            soak::Worker maker(db(), setup, mix, 0);
            for (const QString &title : {QStringLiteral("Fornitore Alfa"), QStringLiteral("Fornitore Beta")}) {
                const Result<qint64> list = maker.newList(title);
                QVERIFY2(list, qPrintable(list.error()));
                setup.importLists.append(list.value());
                for (int n = 0; n < 2; ++n) {
                    const Result<qint64> level = maker.newLevel(list.value(), 0);
                    QVERIFY2(level, qPrintable(level.error()));
                    setup.importLevels.append(level.value());
                }
            }
            for (const QString &title : {QStringLiteral("Ferramenta"), QStringLiteral("Giardino"), QStringLiteral("Vernici")}) {
                const Result<qint64> list = maker.newList(title);
                QVERIFY2(list, qPrintable(list.error()));
                for (int n = 0; n < 3; ++n) {
                    const Result<qint64> top = maker.newLevel(list.value(), 0);
                    QVERIFY2(top, qPrintable(top.error()));
                    const Result<qint64> below = maker.newLevel(list.value(), top.value());
                    QVERIFY2(below, qPrintable(below.error()));
                    for (const qint64 level : {top.value(), below.value()}) {
                        for (int i = 0; i < 6; ++i) {
                            const Result<qint64> item = maker.newItem(level, list.value());
                            QVERIFY2(item, qPrintable(item.error()));
                        }
                    }
                }
            }
        }();
        return setup;
    }

    // The rules as one moment of the database shows them, read while others write.
    QStringList snapshotRules(const soak::Setup &setup)
    {
        QSqlDatabase connection = db();
        QSqlQuery begin(connection);
        if (!begin.exec(m_database->isPostgres() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                                                 : QStringLiteral("BEGIN")))
            return {QStringLiteral("no snapshot: ") + begin.lastError().text()};
        const QStringList broken = soak::brokenRules(connection, setup);
        QSqlQuery(connection).exec(QStringLiteral("COMMIT"));
        return broken;
    }

private Q_SLOTS:
    void initTestCase()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_database = std::make_unique<TestDatabase>(QStringLiteral("soak"));
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
        QVERIFY(m_files.isValid());
    }

    void cleanupTestCase() { m_database.reset(); }

    // The workers' errors and the rules the lists break afterwards are reported together:
    // an error often explains a broken rule.
    void manyPeopleAtOnceLeaveTheListsWhole()
    {
        const int seconds = setting("BRENZOLA_SOAK_SECONDS", 60);
        const int workers = setting("BRENZOLA_SOAK_WORKERS", 4);
        bool mixGiven = false;
        const quint64 mixValue = qEnvironmentVariable("BRENZOLA_SOAK_MIX").toULongLong(&mixGiven);
        const quint64 mix = mixGiven ? mixValue : QRandomGenerator::system()->generate64();
        qInfo("%s: %d workers for %d s, mix %llu (BRENZOLA_SOAK_MIX=%llu repeats the choices)",
              m_database->isPostgres() ? "PostgreSQL" : "SQLite", workers, seconds, mix, mix);

        const soak::Setup setup = makeStartingLists(mix);
        if (QTest::currentTestFailed())
            return;

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BRENZOLA_SOAK_DATABASE"), databaseSetting());
        environment.insert(QStringLiteral("BRENZOLA_SOAK_PASSWORD"), m_database->description().password);
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int n = 1; n <= workers; ++n) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(environment);
            process->setProgram(QCoreApplication::applicationFilePath());
            process->setArguments(QStringList{QStringLiteral("--worker"), QString::number(n), QStringLiteral("--mix"),
                                              QString::number(mix + quint64(n)), QStringLiteral("--seconds"),
                                              QString::number(seconds)}
                                  + setup.toArguments());
            process->start();
            QVERIFY2(process->waitForStarted(), qPrintable(process->errorString()));
            processes.push_back(std::move(process));
        }

        // While they work, the lists are looked at now and then as one moment shows them: a
        // record left without its parent can be given one again later by an identifier that is
        // used anew, and the look at the end would miss it.
        QStringList broken;
        int looks = 0;
        const QDeadlineTimer end((seconds + 300) * 1000);
        const auto running = [&] {
            return std::any_of(processes.cbegin(), processes.cend(),
                               [](const auto &process) { return process->state() != QProcess::NotRunning; });
        };
        while (running() && !end.hasExpired()) {
            for (const auto &process : processes) {
                if (process->state() != QProcess::NotRunning) {
                    process->waitForFinished(2000);
                    break;
                }
            }
            const QStringList seen = snapshotRules(setup);
            ++looks;
            for (const QString &rule : seen) {
                const QString line = QStringLiteral("while they worked: ") + rule;
                if (!broken.contains(line) && broken.size() < 50)
                    broken.append(line);
            }
        }

        QStringList errors;
        std::array<std::array<int, 3>, soak::operationCount> totals{};
        for (std::size_t n = 0; n < processes.size(); ++n) {
            QProcess &process = *processes[n];
            // A worker still at work long after its time is stuck (a lock never granted).
            if (process.state() != QProcess::NotRunning && !process.waitForFinished(int(std::max<qint64>(end.remainingTime(), 1000)))) {
                process.kill();
                process.waitForFinished();
                errors.append(QStringLiteral("worker %1 did not finish").arg(n + 1));
                continue;
            }
            const QByteArray out = process.readAllStandardOutput().trimmed();
            const QByteArray err = process.readAllStandardError().trimmed();
            const QJsonObject report = QJsonDocument::fromJson(out.split('\n').constLast()).object();
            if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || report.isEmpty()) {
                errors.append(QStringLiteral("worker %1 ended with %2: %3 %4")
                                  .arg(n + 1)
                                  .arg(process.exitCode())
                                  .arg(QString::fromUtf8(out.right(2000)), QString::fromUtf8(err.right(2000))));
                continue;
            }
            // Warnings of the drivers and of Qt: worth a look, though they fail nothing.
            if (!err.isEmpty())
                qInfo().noquote() << QStringLiteral("worker %1 wrote:\n%2").arg(n + 1).arg(QString::fromUtf8(err.right(4000)));
            const QJsonObject counts = report.value(QStringLiteral("counts")).toObject();
            QStringList line;
            int done = 0;
            for (int op = 0; op < soak::operationCount; ++op) {
                const QJsonObject count = counts.value(soak::operationName(soak::Operation(op))).toObject();
                const int values[] = {count.value(QStringLiteral("done")).toInt(), count.value(QStringLiteral("refused")).toInt(),
                                      count.value(QStringLiteral("failed")).toInt()};
                for (int k = 0; k < 3; ++k)
                    totals[std::size_t(op)][std::size_t(k)] += values[k];
                done += values[0];
                line.append(QStringLiteral("%1 %2/%3/%4").arg(soak::operationName(soak::Operation(op))).arg(values[0]).arg(values[1]).arg(values[2]));
            }
            qInfo().noquote() << QStringLiteral("worker %1 (done/refused/failed): %2").arg(n + 1).arg(line.join(QStringLiteral(", ")));
            if (done == 0)
                errors.append(QStringLiteral("worker %1 did nothing").arg(n + 1));
            for (const QJsonValue &error : report.value(QStringLiteral("errors")).toArray()) {
                const QJsonObject e = error.toObject();
                errors.append(QStringLiteral("worker %1, %2: %3")
                                  .arg(n + 1)
                                  .arg(e.value(QStringLiteral("operation")).toString(), e.value(QStringLiteral("message")).toString()));
            }
        }
        int all = 0;
        QStringList line;
        for (int op = 0; op < soak::operationCount; ++op) {
            const auto &t = totals[std::size_t(op)];
            all += t[0] + t[1] + t[2];
            line.append(QStringLiteral("%1 %2/%3/%4").arg(soak::operationName(soak::Operation(op))).arg(t[0]).arg(t[1]).arg(t[2]));
        }
        qInfo().noquote() << QStringLiteral("all workers, %1 operations (done/refused/failed): %2").arg(all).arg(line.join(QStringLiteral(", ")));

        qInfo("the lists were looked at %d times while they worked", looks);
        broken += soak::brokenRules(db(), setup);
        QStringList faults = errors;
        faults += broken;
        // Each on a line of its own: a test's failure message is cut short.
        for (const QString &fault : std::as_const(faults))
            qWarning().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 errors and %2 broken rules with mix %3 (each printed above)")
                                                  .arg(errors.size())
                                                  .arg(broken.size())
                                                  .arg(mix)));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--worker"))
        return soak::runWorkerProcess(app.arguments());
    // QtTest ends a test function after five minutes unless told otherwise; a run by hand lasts
    // as long as it was asked to, and the workers get the same margin as below.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((qint64(setting("BRENZOLA_SOAK_SECONDS", 60)) + 600) * 1000));
    TestSoak test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_soak.moc"
