/*
 * Tests the accounts functions: password hashing and checking, the rules for a new user's name,
 * display name and password, and creation of the first administrator. Each database test builds
 * its own TestDatabase, checks that its error() is empty before using db(), and then reads
 * tblUtenti with plain SQL to see what was really stored. The locking test opens a second
 * connection named "holder" through the same TestDatabase and removes it with database::close once
 * its queries are gone.
 */
#include "core/Accounts.h"
#include "core/Database.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace brenzola;
using brenzola::test::TestDatabase;

class TestAccounts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before each test function, so this macro runs ahead of every test here,
    // the hashing tests that use no database included.
    void init() { BRENZOLA_REQUIRE_ENGINE(); }

    void aHashVerifiesOnlyItsPassword()
    {
        const Result<QString> hash = accounts::hashPassword(QStringLiteral("cannella"));
        QVERIFY(hash);
        // The hash is kept in the encoded argon2id form, and the clear password must not show
        // inside it.
        QVERIFY(hash->startsWith(QLatin1String("$argon2id$")));
        QVERIFY(!hash->contains(QLatin1String("cannella")));
        QVERIFY(accounts::verifyPassword(hash.value(), QStringLiteral("cannella")));
        // Checking is case-sensitive, and an empty password never matches.
        QVERIFY(!accounts::verifyPassword(hash.value(), QStringLiteral("Cannella")));
        QVERIFY(!accounts::verifyPassword(hash.value(), QString()));
        // Two hashes of one password differ: each has its own salt.
        QVERIFY(accounts::hashPassword(QStringLiteral("cannella")).value() != hash.value());
    }

    void aRowWithoutAHashNeverSignsIn_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "";
        // Here the stored text equals the password tried, so a plain string comparison would
        // accept it; verifyPassword must still refuse.
        QTest::newRow("clear text") << "cannella";
        QTest::newRow("garbage") << "$argon2id$v=19$rotto";
    }

    void aRowWithoutAHashNeverSignsIn()
    {
        QFETCH(QString, stored);
        QVERIFY(!accounts::verifyPassword(stored, QStringLiteral("cannella")));
        QVERIFY(!accounts::verifyPassword(stored, QString()));
    }

    void newUsersFollowTheLoginRules_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::newRow("valid") << "mario" << "Mario Rossi" << "cannella" << true;
        QTest::newRow("accented letters") << "niccolò" << "Niccolò" << "perché" << true;
        // From these rows: the user name takes only lower-case letters, accented ones included,
        // with no capital, blank or apostrophe; the password takes no digit.
        QTest::newRow("capital in name") << "Mario" << "Mario" << "cannella" << false;
        QTest::newRow("digit in password") << "mario" << "Mario" << "cannella1" << false;
        QTest::newRow("blank in name") << "mario rossi" << "Mario" << "cannella" << false;
        QTest::newRow("apostrophe") << "d'amico" << "D'Amico" << "cannella" << false;
        QTest::newRow("empty password") << "mario" << "Mario" << "" << false;
        QTest::newRow("empty name") << "" << "Mario" << "cannella" << false;
        QTest::newRow("no display name") << "mario" << "  " << "cannella" << false;
        // The limit is 20 characters for both user name and password: 20 passes (last row), 21
        // fails; a 50-character display name is accepted.
        QTest::newRow("name too long") << QString(21, u'a') << "Mario" << "cannella" << false;
        QTest::newRow("password too long") << "mario" << "Mario" << QString(21, u'a') << false;
        QTest::newRow("longest allowed") << QString(20, u'a') << QString(50, u'M') << QString(20, u'b') << true;
    }

    void newUsersFollowTheLoginRules()
    {
        QFETCH(QString, userName);
        QFETCH(QString, displayName);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        const Status status = accounts::validateNewUser(userName, displayName, password);
        QCOMPARE(status.ok(), ok);
        // A refused user must carry a message, and an accepted one none.
        QCOMPARE(status.error().isEmpty(), ok);
    }

    void anAdministratorGetsAllSevenRightsAndAHash()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QSqlDatabase db = t.db();
        // A fresh database starts with no user.
        QCOMPARE(accounts::hasAnyUser(db).value(), false);
        // The display name goes in as a parameter: quotes and SQL stay plain text.
        const QString displayName = QStringLiteral("Bottega d'Arte'); DROP TABLE \"tblUtenti\"; --");
        const Status status = accounts::createFirstAdministrator(db, QStringLiteral("bottega"), displayName,
                                                            QStringLiteral("zafferano"));
        QVERIFY2(status, qPrintable(status.error()));
        QCOMPARE(accounts::hasAnyUser(db).value(), true);

        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("SELECT \"strDenominazione\", \"strUsername\", \"strPassword\", \"bolAccesso\", "
                                          "\"bolLettura\", \"bolScrittura\", \"bolStampa\", \"bolImpostazioni\", "
                                          "\"bolRubrica\", \"bolAdmin\" FROM \"tblUtenti\"")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), displayName);
        QCOMPARE(query.value(1).toString(), QStringLiteral("bottega"));
        const QString stored = query.value(2).toString();
        QVERIFY(stored != QLatin1String("zafferano"));
        QVERIFY(accounts::verifyPassword(stored, QStringLiteral("zafferano")));
        // Columns 3 to 9 are the seven rights; each must be true for the first administrator, and
        // the index is printed when one fails.
        for (int flag = 3; flag <= 9; ++flag)
            QVERIFY2(query.value(flag).toBool(), qPrintable(QString::number(flag)));
        // Exactly one row: the administrator added above.
        QVERIFY(!query.next());
        // The query is replaced by an empty one so that no active result stays on db when it is
        // closed below.
        query = QSqlQuery();

        // For the file engine, the raw file bytes are searched: the user name is there as text,
        // the clear password is not, only its hash.
        if (!t.isPostgres()) {
            db.close();
            QFile file(t.description().filePath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY(bytes.contains("bottega"));
            QVERIFY(!bytes.contains("zafferano"));
            QVERIFY(bytes.contains("$argon2id$"));
        }
    }

    // Only the first administrator is made this way: once the database has a user, whatever
    // its name, the rest is the users window's work.
    void aSecondAdministratorIsRefused_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::newRow("same name") << QStringLiteral("mario");
        QTest::newRow("other name") << QStringLiteral("luigi");
    }

    void aSecondAdministratorIsRefused()
    {
        QFETCH(QString, userName);
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QSqlDatabase db = t.db();
        QVERIFY(accounts::createFirstAdministrator(db, QStringLiteral("mario"), QStringLiteral("Mario"),
                                                   QStringLiteral("uno")));
        const Status again =
            accounts::createFirstAdministrator(db, userName, QStringLiteral("Altro"), QStringLiteral("due"));
        QVERIFY(!again);
        // The refusal names the requested user and says that users already exist, for the same
        // name and for another; the table keeps its single row.
        QVERIFY2(again.error().contains(userName), qPrintable(again.error()));
        QVERIFY2(again.error().contains(QStringLiteral("già degli utenti")), qPrintable(again.error()));
        QSqlQuery count(db);
        QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM \"tblUtenti\"")));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 1);
    }

    // A users table that another program holds locked cannot be read: that is an error to
    // report, never "no users yet", and no administrator is added meanwhile.
    void aUsersTableThatCannotBeReadIsAnError()
    {
        TestDatabase t;
        QVERIFY2(t.error().isEmpty(), qPrintable(t.error()));
        QSqlDatabase db = t.db();
        {
            QSqlDatabase holder = t.open(QStringLiteral("holder"));
            QSqlQuery hold(holder);
            QSqlQuery impatient(db);
            // PostgreSQL: holder takes an ACCESS EXCLUSIVE lock inside a transaction, and db gets
            // a 200 ms lock_timeout so that its read fails quickly instead of waiting. SQLite:
            // BEGIN EXCLUSIVE and a 200 ms busy_timeout do the same.
            if (t.isPostgres()) {
                QVERIFY(holder.transaction());
                QVERIFY2(hold.exec(QStringLiteral("LOCK TABLE \"tblUtenti\" IN ACCESS EXCLUSIVE MODE")),
                         qPrintable(hold.lastError().text()));
                QVERIFY(impatient.exec(QStringLiteral("SET lock_timeout = '200ms'")));
            } else {
                QVERIFY2(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")), qPrintable(hold.lastError().text()));
                QVERIFY(impatient.exec(QStringLiteral("PRAGMA busy_timeout = 200")));
            }

            const Result<bool> anyUser = accounts::hasAnyUser(db);
            QVERIFY(!anyUser);
            QVERIFY2(anyUser.error().contains(QLatin1String("Impossibile leggere gli utenti")),
                     qPrintable(anyUser.error()));
            // Creating the administrator must fail too, rather than take the failed read as an
            // empty table.
            QVERIFY(!accounts::createFirstAdministrator(db, QStringLiteral("mario"), QStringLiteral("Mario"),
                                                        QStringLiteral("uno")));
            // The lock is released before the scope ends, so that db can read again afterwards.
            if (t.isPostgres())
                QVERIFY(holder.rollback());
            else
                QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        }
        // The holder connection is removed only after the block, once its QSqlDatabase and queries
        // are destroyed; the next read then finds no user, showing that nothing was added while
        // the table was locked.
        database::close(QStringLiteral("holder"));
        QCOMPARE(accounts::hasAnyUser(db).value(), false);
    }
};

QTEST_GUILESS_MAIN(TestAccounts)
#include "tst_accounts.moc"
