#include "core/Database.h"
#include "pricelist/NodeKey.h"
#include "pricelist/PriceListStore.h"
#include "pricelist/UndoStore.h"
#include "pricelist/PriceListModel.h"
#include "pricelist/frmStrutturaListini.h"
#include "pricing/PropertyDialogFixture.h"
#include "support/ScriptedServices.h"
#include "support/TestDatabase.h"
#include "support/WriteBlocker.h"
#include "ui/WriteProgressStrip.h"
#include "core/LanguageStrings.h"

#include <QCryptographicHash>
#include <QSqlRecord>
#include <QPushButton>
#include <QTreeView>
#include <QTest>
#include <QTimer>
#include <QSignalSpy>

using namespace brenzola;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;

namespace {

// Every column of a row but those named, as one line; pictures by their checksum.
QString rowText(const QSqlRecord &record, const QStringList &skipped)
{
    QStringList parts;
    for (int i = 0; i < record.count(); ++i) {
        if (skipped.contains(record.fieldName(i)))
            continue;
        const QVariant v = record.value(i);
        const QString shown = v.typeId() == QMetaType::QByteArray
            ? QString::fromLatin1(QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Md5).toHex())
            : v.isNull() ? QStringLiteral("<null>")
                         : v.toString();
        parts.append(record.fieldName(i) + u'=' + shown);
    }
    return parts.join(u';');
}

QList<QSqlRecord> rows(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    QList<QSqlRecord> result;
    if (!query.exec())
        qWarning().noquote() << query.lastError().text();
    while (query.next())
        result.append(query.record());
    return result;
}

// A list as its records say, identifiers left out: each level by the path of names above it,
// each item by its level's path. Two snapshots are equal when every other column of every
// record is, and every record hangs where it hung.
QStringList snapshot(QSqlDatabase db, qint64 listId)
{
    QStringList lines;
    for (const QSqlRecord &list : rows(db, QStringLiteral("SELECT * FROM \"tblListini\" WHERE \"IDListino\" = ?"), {listId}))
        lines.append(QStringLiteral("list ") + rowText(list, {QStringLiteral("IDListino")}));
    QHash<qint64, QSqlRecord> levels;
    for (const QSqlRecord &level : rows(db, QStringLiteral("SELECT * FROM \"tblLivelli\" WHERE \"IDListino\" = ?"), {listId}))
        levels.insert(level.value(QStringLiteral("IDLivello")).toLongLong(), level);
    const std::function<QString(qint64, int)> path = [&](qint64 id, int depth) -> QString {
        if (!levels.contains(id) || depth > 50)
            return QString();
        const QSqlRecord &level = levels[id];
        const QString above = path(level.value(QStringLiteral("IDLivelloSuperiore")).toLongLong(), depth + 1);
        return (above.isEmpty() ? QString() : above + u'/') + level.value(QStringLiteral("strDescrizione")).toString();
    };
    for (auto it = levels.cbegin(); it != levels.cend(); ++it)
        lines.append(QStringLiteral("level %1 %2").arg(path(it.key(), 0),
                                                       rowText(it.value(), {QStringLiteral("IDLivello"), QStringLiteral("IDLivelloSuperiore"),
                                                                            QStringLiteral("IDListino")})));
    for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
        for (const QSqlRecord &item :
             rows(db, QStringLiteral("SELECT * FROM \"tblVociListini\" WHERE \"IDLivello\" = ?"), {it.key()}))
            lines.append(QStringLiteral("item %1 %2").arg(path(it.key(), 0),
                                                          rowText(item, {QStringLiteral("IDVoceListino"), QStringLiteral("IDLivello")})));
    }
    lines.sort();
    return lines;
}

int undoRows(QSqlDatabase db)
{
    return fixture::count(db, "tblUndoListini") + fixture::count(db, "tblUndoLivelli")
        + fixture::count(db, "tblUndoVociListini");
}

QStringList rootTexts(frmStrutturaListini &pane)
{
    QStringList texts;
    const PriceListModel *model = pane.model();
    for (int i = 0; i < model->rowCount(); ++i)
        texts.append(model->index(i, 0).data().toString());
    return texts;
}

} // namespace

// Deleting with its undo, and moving nodes by dragging them.
class TestTreeEdits : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<frmStrutturaListini> m_pane;
    ScriptedServices m_services;

    QSqlDatabase db() const { return m_database->db(); }

    // Two open lists, numbered 2 and 3 so that 1 is free: "Ferramenta" holds levels two deep,
    // items with notes and a picture; "Giardino" one level and one item.
    void fill()
    {
        QVERIFY(fixture::addList(db(), 2, QStringLiteral("Giardino")));
        QVERIFY(fixture::addList(db(), 3, QStringLiteral("Ferramenta"), 0, "30", "10"));
        QVERIFY(fixture::addLevel(db(), 10, 3, 0, QStringLiteral("Utensili"), "5", "1"));
        QVERIFY(fixture::addLevel(db(), 11, 3, 10, QStringLiteral("Cacciaviti")));
        QVERIFY(fixture::addLevel(db(), 12, 3, 10, QStringLiteral("Martelli")));
        QVERIFY(fixture::addLevel(db(), 13, 3, 0, QStringLiteral("Viti")));
        QVERIFY(fixture::addLevel(db(), 20, 2, 0, QStringLiteral("Vasi")));
        QVERIFY(fixture::addItem(db(), 100, 10, QStringLiteral("Cassetta"), "40", "22", "5", "1"));
        QVERIFY(fixture::addItem(db(), 101, 11, QStringLiteral("Cacciavite a croce"), "3,5", "22"));
        QVERIFY(fixture::addItem(db(), 102, 11, QStringLiteral("Cacciavite piatto"), "3,25", "22"));
        QVERIFY(fixture::addItem(db(), 103, 12, QStringLiteral("Martello"), "12", "22"));
        QVERIFY(fixture::addItem(db(), 104, 13, QStringLiteral("Vite 4x40"), "0,05", "22"));
        QVERIFY(fixture::addItem(db(), 200, 20, QStringLiteral("Vaso"), "7", "10"));
        QVERIFY(fixture::exec(db(),
                              QStringLiteral("UPDATE \"tblVociListini\" SET \"oleImmagine\" = ?, \"strAnnotazioni\" = ?, "
                                             "\"strImmagine\" = ? WHERE \"IDVoceListino\" = 101"),
                              {QByteArray("\x89PNG immagine", 13), QStringLiteral("Punta PH2"), QStringLiteral("/foto/101.png")}));
    }

    void showLists()
    {
        m_pane = fixture::paneShowing(db(), 2, QStringLiteral("Giardino"));
        fixture::showList(*m_pane, 3, QStringLiteral("Ferramenta"));
    }

    // A rule of the database that refuses the event on the items the condition picks
    // ("OLD.…" or "NEW.…"), as another program's rule might; allowAgain() takes it away.
    bool refuse(const QString &event, const QString &condition)
    {
        const auto plain = [this](const QString &sql) { return QSqlQuery(db()).exec(sql); };
        if (m_database->isPostgres()) {
            return plain(QStringLiteral("CREATE FUNCTION \"fnRifiuta\"() RETURNS trigger LANGUAGE plpgsql AS $body$ "
                                        "BEGIN IF %1 THEN RAISE EXCEPTION 'rifiutato'; END IF; RETURN %2; END $body$")
                             .arg(condition, event == u"DELETE" ? QStringLiteral("OLD") : QStringLiteral("NEW")))
                && plain(QStringLiteral("CREATE TRIGGER \"trgRifiuta\" BEFORE %1 ON \"tblVociListini\" "
                                        "FOR EACH ROW EXECUTE FUNCTION \"fnRifiuta\"()")
                             .arg(event));
        }
        return plain(QStringLiteral("CREATE TRIGGER \"trgRifiuta\" BEFORE %1 ON \"tblVociListini\" "
                                    "WHEN %2 BEGIN SELECT RAISE(ABORT, 'rifiutato'); END")
                         .arg(event, condition));
    }

    bool allowAgain()
    {
        const auto plain = [this](const QString &sql) { return QSqlQuery(db()).exec(sql); };
        return m_database->isPostgres() ? plain(QStringLiteral("DROP TRIGGER \"trgRifiuta\" ON \"tblVociListini\""))
                && plain(QStringLiteral("DROP FUNCTION \"fnRifiuta\"()"))
                                        : plain(QStringLiteral("DROP TRIGGER \"trgRifiuta\""));
    }

    int childCount(const QModelIndex &node) { return fixture::childCount(m_pane->model(), node); }

    void select(const QString &key)
    {
        const QModelIndex node = m_pane->findNode(key);
        QVERIFY2(node.isValid(), qPrintable(key));
        m_pane->tvwLivelli()->setCurrentIndex(node);
    }

private Q_SLOTS:
    void initTestCase()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_database = std::make_unique<TestDatabase>();
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
    }

    void init()
    {
        fixture::clearTables(db());
        for (const char *table : {"tblUndoListini", "tblUndoLivelli", "tblUndoVociListini", "tblCopia"})
            QVERIFY(fixture::exec(db(), QStringLiteral("DELETE FROM \"%1\"").arg(QString::fromLatin1(table))));
        m_services = ScriptedServices::install();
        fixture::signInWith(true);
        fill();
        showLists();
    }

    void cleanup() { m_pane.reset(); }

    void cleanupTestCase() { m_database.reset(); }

    // Whatever is deleted comes back whole: the same records, column by column, hanging where
    // they hung, under new identifiers; the list is shown again as the last root node.
    void deleteThenUndo_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("stored");   // records moved into the undo store
        QTest::newRow("a list") << "LS00000003" << 1 + 4 + 5;
        QTest::newRow("a level with sub-levels and items") << "LV00000010" << 3 + 4;
        QTest::newRow("a single item") << "EL00000101" << 1;
    }

    void deleteThenUndo()
    {
        QFETCH(QString, key);
        QFETCH(int, stored);
        const QStringList before = snapshot(db(), 3);
        const QStringList garden = snapshot(db(), 2);

        select(key);
        m_pane->RemoveSelectedItem();
        QVERIFY(!m_pane->findNode(key).isValid());
        QVERIFY(m_pane->undoAvailable());
        QCOMPARE(undoRows(db()), stored);
        QVERIFY(snapshot(db(), 3) != before);

        m_pane->DoUndo();
        QVERIFY(m_services.messages->shown.isEmpty());
        QVERIFY(!m_pane->undoAvailable());
        QCOMPARE(undoRows(db()), 0);
        // A deleted list comes back under the smallest free identifier: 1.
        const qint64 listId = key.startsWith(u"LS") ? 1 : 3;
        QCOMPARE(snapshot(db(), listId), before);
        QCOMPARE(snapshot(db(), 2), garden);
        QCOMPARE(rootTexts(*m_pane), (QStringList{"Giardino", "Ferramenta"}));
        QVERIFY(m_pane->findNode(makeNodeKey(NodeKind::List, listId)).isValid());
        QVERIFY(fixture::node(*m_pane, QStringLiteral("Cacciavite a croce")).isValid());
        QCOMPARE(fixture::count(db(), "tblVociListini"), 6);
    }

    // Only the last deletion can be taken back.
    void aSecondDeletionReplacesTheFirst()
    {
        select(QStringLiteral("EL00000104"));
        m_pane->RemoveSelectedItem();
        select(QStringLiteral("EL00000103"));
        m_pane->RemoveSelectedItem();
        QCOMPARE(undoRows(db()), 1);
        m_pane->DoUndo();
        QVERIFY(fixture::node(*m_pane, QStringLiteral("Martello")).isValid());
        QVERIFY(!fixture::node(*m_pane, QStringLiteral("Vite 4x40")).isValid());
        QCOMPARE(fixture::count(db(), "tblVociListini"), 5);
        // Undone once, the command has nothing more to do.
        m_pane->DoUndo();
        QCOMPARE(fixture::count(db(), "tblVociListini"), 5);
    }

    void deletingEmptiesTheClipboard()
    {
        m_pane->setClipboardKey(QStringLiteral("LV00000013"));
        select(QStringLiteral("EL00000100"));
        m_pane->RemoveSelectedItem();
        QVERIFY(m_pane->clipboardKey().isEmpty());
    }

    // The undo store outlives the run, but the command does not: a new start cannot undo.
    void afterARestartNothingCanBeUndone()
    {
        select(QStringLiteral("LV00000013"));
        m_pane->RemoveSelectedItem();
        showLists();
        QVERIFY(!m_pane->undoAvailable());
        m_pane->DoUndo();
        QCOMPARE(undoRows(db()), 2);
        QVERIFY(!fixture::node(*m_pane, QStringLiteral("Viti")).isValid());
    }

    // A deletion the database refuses part-way changes nothing: not the tables, not the
    // tree, not the undo store of the deletion before.
    void aRefusedDeletionChangesNothing()
    {
        select(QStringLiteral("EL00000200"));
        m_pane->RemoveSelectedItem();
        const QStringList before = snapshot(db(), 3);
        QVERIFY(refuse(QStringLiteral("DELETE"), QStringLiteral("OLD.\"IDVoceListino\" = 102")));
        select(QStringLiteral("LV00000010"));
        m_pane->RemoveSelectedItem();
        QVERIFY(allowAgain());

        QCOMPARE(m_services.messages->shown.size(), 1);
        QCOMPARE(m_services.messages->shown.first().icon, MessageIcon::Error);
        QVERIFY(m_services.messages->shown.first().text.contains(QLatin1String("rifiutato")));
        QCOMPARE(snapshot(db(), 3), before);
        QVERIFY(m_pane->findNode(QStringLiteral("LV00000010")).isValid());
        // The store still holds the deletion before, which can still be undone.
        QCOMPARE(undoRows(db()), 1);
        m_pane->DoUndo();
        QVERIFY(fixture::node(*m_pane, QStringLiteral("Vaso")).isValid());
    }

    // Undone after its list was closed, a level brings its list back into the tree, open.
    void undoingIntoAClosedListOpensIt()
    {
        select(QStringLiteral("LV00000013"));
        m_pane->RemoveSelectedItem();
        select(QStringLiteral("LS00000003"));
        m_pane->ChiudiListino();
        QCOMPARE(rootTexts(*m_pane), QStringList{"Giardino"});
        m_pane->DoUndo();
        QCOMPARE(rootTexts(*m_pane), (QStringList{"Giardino", "Ferramenta"}));
        QVERIFY(fixture::value(db(), QStringLiteral("SELECT \"bolAperto\" FROM \"tblListini\" WHERE \"IDListino\" = 3")).toBool());
        QVERIFY(fixture::node(*m_pane, QStringLiteral("Vite 4x40")).isValid());
    }

    // Every row of where a paste puts the duplicates: the lines a list gains (its snapshot
    // after, less before), or nothing at all with the clipboard kept.
    void pasteRules_data()
    {
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("selected");   // empty: nothing selected
        QTest::addColumn<qint64>("list");        // the list that gains the duplicates
        QTest::addColumn<QStringList>("gained"); // prefixes of the new snapshot lines
        QTest::newRow("level onto a level of another list")
            << "LV00000010" << "LV00000020" << qint64(2)
            << QStringList{"item Vasi/Utensili ", "item Vasi/Utensili/Cacciaviti ", "item Vasi/Utensili/Cacciaviti ",
                           "item Vasi/Utensili/Martelli ", "level Vasi/Utensili ", "level Vasi/Utensili/Cacciaviti ",
                           "level Vasi/Utensili/Martelli "};
        QTest::newRow("level onto a list node") << "LV00000011" << "LS00000002" << qint64(2)
                                                << QStringList{"item Cacciaviti ", "item Cacciaviti ", "level Cacciaviti "};
        QTest::newRow("level onto an item") << "LV00000012" << "EL00000200" << qint64(2)
                                            << QStringList{"item Martelli ", "level Martelli "};
        QTest::newRow("level onto a level of its own list") << "LV00000012" << "LV00000013" << qint64(3)
                                                            << QStringList{"item Viti/Martelli ", "level Viti/Martelli "};
        QTest::newRow("item onto a level") << "EL00000101" << "LV00000020" << qint64(2) << QStringList{"item Vasi "};
        QTest::newRow("item onto an item: its level") << "EL00000101" << "EL00000104" << qint64(3)
                                                      << QStringList{"item Viti "};
        QTest::newRow("item onto a list node: nothing") << "EL00000101" << "LS00000002" << qint64(2) << QStringList{};
        QTest::newRow("level with nothing selected: nothing") << "LV00000010" << "" << qint64(3) << QStringList{};
    }

    void pasteRules()
    {
        QFETCH(QString, copied);
        QFETCH(QString, selected);
        QFETCH(qint64, list);
        QFETCH(QStringList, gained);
        const QStringList before = snapshot(db(), list);
        const QStringList other = snapshot(db(), list == 2 ? 3 : 2);
        select(copied);
        m_pane->CopiaNodo();
        QCOMPARE(m_pane->clipboardKey(), copied);
        if (selected.isEmpty())
            m_pane->tvwLivelli()->setCurrentIndex({});
        else
            select(selected);
        m_pane->IncollaNodo();
        QVERIFY(m_services.messages->shown.isEmpty());

        QStringList added = snapshot(db(), list);
        for (const QString &line : before)
            added.removeOne(line);
        QCOMPARE(added.size(), gained.size());
        for (int i = 0; i < gained.size(); ++i)
            QVERIFY2(added.at(i).startsWith(gained.at(i)), qPrintable(added.at(i)));
        QCOMPARE(snapshot(db(), list == 2 ? 3 : 2), other);
        // A paste empties the clipboard; one that duplicates nothing keeps it.
        QCOMPARE(m_pane->clipboardKey(), gained.isEmpty() ? copied : QString());
        if (!gained.isEmpty()) {
            // The list is shown again, last, with the duplicates in place.
            const QString listKey = makeNodeKey(NodeKind::List, list);
            QCOMPARE(frmStrutturaListini::keyOf(m_pane->model()->index(1, 0)), listKey);
            QVERIFY(childCount(m_pane->findNode(listKey)) > 0);
        }
    }

    // A copied list becomes a second list like it, under the smallest free identifiers.
    // A long write of the tree runs on its worker: while it runs the pane says so and refuses
    // a second one, its "Annulla" rolls everything back, and the copied node stays copied.
    void annullaRollsThePasteBack_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("paste") << "paste";
        QTest::newRow("delete") << "delete";
    }

    void annullaRollsThePasteBack()
    {
        QFETCH(QString, operation);
        const QStringList ferramenta = snapshot(db(), 3);
        const QStringList giardino = snapshot(db(), 2);
        select(QStringLiteral("LV00000010"));
        m_pane->CopiaNodo();
        select(QStringLiteral("LS00000002"));
        if (operation == QLatin1String("delete"))
            select(QStringLiteral("LV00000010"));
        QSignalSpy writing(m_pane.get(), &frmStrutturaListini::writingChanged);
        test::WriteBlocker other(*m_database);
        QVERIFY(other.isHolding());
        bool wasWriting = false;
        QTimer::singleShot(0, m_pane.get(), [&] {
            wasWriting = m_pane->isWriting();
            m_pane->IncollaNodo();   // refused while the first write runs
            if (auto *strip = m_pane->findChild<WriteProgressStrip *>())
                strip->cancelButton()->click();
            other.release();
        });
        if (operation == QLatin1String("delete"))
            m_pane->RemoveSelectedItem();
        else
            m_pane->IncollaNodo();
        QVERIFY(wasWriting);
        QVERIFY(!m_pane->isWriting());
        QCOMPARE(writing.size(), 2);
        QCOMPARE(snapshot(db(), 3), ferramenta);
        QCOMPARE(snapshot(db(), 2), giardino);
        QCOMPARE(undoRows(db()), 0);
        QCOMPARE(m_services.messages->shown.size(), 1);
        QCOMPARE(m_services.messages->shown.last().text, uiText({"SCRITTURE IN CORSO", "Annullata"}));
        QVERIFY(m_pane->findNode(QStringLiteral("LV00000010")).isValid());
        QCOMPARE(m_pane->clipboardKey(), QStringLiteral("LV00000010"));
    }

    void aCopiedListBecomesANewList()
    {
        const QStringList before = snapshot(db(), 3);
        select(QStringLiteral("LS00000003"));
        m_pane->CopiaNodo();
        select(QStringLiteral("EL00000200"));
        m_pane->IncollaNodo();
        QCOMPARE(snapshot(db(), 1), before);
        QCOMPARE(snapshot(db(), 3), before);
        QCOMPARE(rootTexts(*m_pane), (QStringList{"Giardino", "Ferramenta", "Ferramenta"}));
        QVERIFY(m_pane->findNode(QStringLiteral("LS00000001")).isValid());
        // Levels 10 to 13 and 20 were taken: the four duplicates are 1 to 4, the items 1 to 5.
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT MAX(\"IDLivello\") FROM \"tblLivelli\" WHERE \"IDListino\" = 1"))
                     .toLongLong(),
                 4);
        QCOMPARE(fixture::count(db(), "tblVociListini"), 11);
        QCOMPARE(fixture::count(db(), "tblCopia"), 10);
        QVERIFY(m_pane->clipboardKey().isEmpty());
    }

    // A paste the database refuses part-way leaves every table as it was.
    void aRefusedPasteChangesNothing()
    {
        const QStringList before = snapshot(db(), 2);
        const int items = fixture::count(db(), "tblVociListini");
        QVERIFY(refuse(QStringLiteral("INSERT"), QStringLiteral("NEW.\"strDescrizione\" = 'Martello'")));
        select(QStringLiteral("LV00000010"));
        m_pane->CopiaNodo();
        select(QStringLiteral("LV00000020"));
        m_pane->IncollaNodo();
        QVERIFY(allowAgain());
        QCOMPARE(m_services.messages->shown.size(), 1);
        QVERIFY(m_services.messages->shown.first().text.contains(QLatin1String("rifiutato")));
        QCOMPARE(snapshot(db(), 2), before);
        QCOMPARE(fixture::count(db(), "tblVociListini"), items);
        QCOMPARE(fixture::count(db(), "tblLivelli"), 5);
    }

    // Every drop rule: where the node hangs afterwards, in the tree and in the tables (read
    // back by a fresh tree), or that nothing moved.
    void dropRules_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("parentAfter");   // empty: refused, nothing moves

        QTest::newRow("level onto a level of its list") << "LV00000011" << "LV00000013" << "LV00000013";
        QTest::newRow("level onto its own list") << "LV00000011" << "LS00000003" << "LS00000003";
        QTest::newRow("level onto another list") << "LV00000010" << "LS00000002" << "LS00000002";
        QTest::newRow("level onto a level of another list") << "LV00000010" << "LV00000020" << "LV00000020";
        QTest::newRow("item onto a level") << "EL00000104" << "LV00000010" << "LV00000010";
        QTest::newRow("item onto a level of another list") << "EL00000104" << "LV00000020" << "LV00000020";
        QTest::newRow("level onto itself") << "LV00000010" << "LV00000010" << "";
        QTest::newRow("level onto its child") << "LV00000010" << "LV00000011" << "";
        QTest::newRow("level onto a deeper item") << "LV00000010" << "EL00000101" << "";
        QTest::newRow("level onto an item") << "LV00000013" << "EL00000101" << "";
        QTest::newRow("item onto a list") << "EL00000104" << "LS00000003" << "";
        QTest::newRow("item onto an item") << "EL00000104" << "EL00000103" << "";
        QTest::newRow("a list") << "LS00000002" << "LS00000003" << "";
        QTest::newRow("nowhere") << "LV00000011" << "" << "";
    }

    void dropRules()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(QString, parentAfter);
        const QStringList ferramenta = snapshot(db(), 3);
        const QStringList giardino = snapshot(db(), 2);
        const QString parentBefore = m_pane->parentKey(dragged);

        QCOMPARE(m_pane->dropNode(dragged, target), !parentAfter.isEmpty());
        if (parentAfter.isEmpty()) {
            QCOMPARE(m_pane->parentKey(dragged), parentBefore);
            QCOMPARE(snapshot(db(), 3), ferramenta);
            QCOMPARE(snapshot(db(), 2), giardino);
            return;
        }
        const QModelIndex parent = m_pane->findNode(parentAfter);
        QCOMPARE(m_pane->parentKey(dragged), parentAfter);
        QCOMPARE(frmStrutturaListini::keyOf(m_pane->model()->index(childCount(parent) - 1, 0, parent)), dragged);
        // The tables say the same: a fresh tree puts the node under the same parent, with
        // everything that was below it.
        const int below = childCount(m_pane->findNode(dragged));
        showLists();
        QCOMPARE(m_pane->parentKey(dragged), parentAfter);
        QCOMPARE(childCount(m_pane->findNode(dragged)), below);
        QCOMPARE(fixture::count(db(), "tblLivelli"), 5);
        QCOMPARE(fixture::count(db(), "tblVociListini"), 6);
    }

    // A level moved into another list takes every level below it along.
    void aLevelTakesItsSubLevelsIntoTheOtherList()
    {
        QVERIFY(m_pane->dropNode(QStringLiteral("LV00000010"), QStringLiteral("LS00000002")));
        for (qint64 level : {10, 11, 12})
            QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"IDListino\" FROM \"tblLivelli\" WHERE \"IDLivello\" = ?"),
                                    {level})
                         .toLongLong(),
                     2);
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"IDLivelloSuperiore\" FROM \"tblLivelli\" WHERE \"IDLivello\" = 10"))
                     .toLongLong(),
                 0);
        QCOMPARE(fixture::value(db(), QStringLiteral("SELECT \"IDLivelloSuperiore\" FROM \"tblLivelli\" WHERE \"IDLivello\" = 11"))
                     .toLongLong(),
                 10);
    }

    // Without the right to write, a drop changes nothing.
    void aDropNeedsTheRightToWrite()
    {
        fixture::signInWith(false);
        const QStringList before = snapshot(db(), 3);
        QVERIFY(!m_pane->dropNode(QStringLiteral("LV00000011"), QStringLiteral("LV00000013")));
        QCOMPARE(m_pane->parentKey(QStringLiteral("LV00000011")), QStringLiteral("LV00000010"));
        QCOMPARE(snapshot(db(), 3), before);
    }

    // A drag starts only with Shift alone held, and only from a node that has a parent.
    void aDragNeedsShiftAndAParent_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("starts");
        QTest::newRow("level, Shift") << "LV00000010" << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
        QTest::newRow("item, Shift") << "EL00000101" << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
        QTest::newRow("level, no key") << "LV00000010" << Qt::KeyboardModifiers() << false;
        QTest::newRow("level, Shift and Ctrl")
            << "LV00000010" << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier) << false;
        QTest::newRow("list, Shift") << "LS00000003" << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    }

    void aDragNeedsShiftAndAParent()
    {
        QFETCH(QString, selected);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, starts);
        select(selected);
        QCOMPARE(m_pane->canStartDrag(modifiers), starts);
    }

    // The undo store is everybody's: after another user's deletion it holds theirs, and the
    // undo here says so and takes nothing back, neither theirs nor the deletion made here.
    void anotherUsersDeletionTakesTheUndoAway()
    {
        select(QStringLiteral("EL00000104"));
        m_pane->RemoveSelectedItem();
        {
            QSqlDatabase other = m_database->open(QStringLiteral("other user"));
            QVERIFY(undostore::deleteNode(other, NodeKind::Item, 200));
        }
        database::close(QStringLiteral("other user"));
        m_pane->DoUndo();
        QCOMPARE(m_services.messages->shown.size(), 1);
        QCOMPARE(m_services.messages->shown.first().text, undostore::replacedText());
        QCOMPARE(m_services.messages->shown.first().icon, MessageIcon::Error);
        QVERIFY(!m_pane->undoAvailable());
        QVERIFY(!fixture::node(*m_pane, QStringLiteral("Vite 4x40")).isValid());
        QCOMPARE(fixture::count(db(), "tblVociListini"), 4);
        QCOMPARE(undoRows(db()), 1);
    }

    // An item deleted alone goes back into its level only while the level exists; otherwise
    // nothing comes back, and no empty node appears in the tree.
    void anItemWhoseLevelIsGoneComesNotBack()
    {
        select(QStringLiteral("EL00000104"));
        m_pane->RemoveSelectedItem();
        QVERIFY(fixture::exec(db(), QStringLiteral("DELETE FROM \"tblLivelli\" WHERE \"IDLivello\" = 13")));
        m_pane->DoUndo();
        QVERIFY(m_services.messages->shown.isEmpty());
        QCOMPARE(rootTexts(*m_pane), (QStringList{"Giardino", "Ferramenta"}));
        QCOMPARE(fixture::count(db(), "tblVociListini"), 5);
        QCOMPARE(undoRows(db()), 0);
    }
};

QTEST_MAIN(TestTreeEdits)
#include "tst_treeedits.moc"
