// Dragging nodes in the tree pane with the mouse, through the window system's own drag. The
// offscreen platform has no drag at all: the X11 run on a throw-away Xvfb display covers it.
#include "core/CurrentUser.h"
#include "pricelist/PriceListModel.h"
#include "pricelist/frmStrutturaListini.h"
#include "support/ScriptedServices.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

using namespace brenzola;
using brenzola::test::run;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;

namespace {

//   list 1 Ferramenta ── 10 Viti ── item 100 Vite
//                     └─ 20 Bulloni
bool buildFixture(QSqlDatabase db)
{
    return run(db, QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"bolAperto\") VALUES "
                                  "(1, 'Ferramenta', TRUE)"))
        && run(db, QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                                  "\"strDescrizione\") VALUES (10, 0, 1, 'Viti'), (20, 0, 1, 'Bulloni')"))
        && run(db, QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strDescrizione\") "
                                  "VALUES (100, 10, 'Vite')"));
}

void sendMouse(QWidget *to, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys)
{
    QMouseEvent event(type, QPointF(at), QPointF(to->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, keys);
    QApplication::sendEvent(to, &event);
}

} // namespace

class TestPaneDrag : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    ScriptedServices m_services;
    std::unique_ptr<frmStrutturaListini> m_pane;

    QTreeView *tree() const { return m_pane->tvwLivelli(); }

    QPoint centreOf(const QString &key)
    {
        const QModelIndex node = m_pane->findNode(key);
        tree()->scrollTo(node);
        return tree()->visualRect(node).center();
    }

private Q_SLOTS:
    void init()
    {
        m_services = ScriptedServices::install();
        m_db = std::make_unique<TestDatabase>();
        QVERIFY2(m_db->error().isEmpty(), qPrintable(m_db->error()));
        QVERIFY(buildFixture(m_db->db()));
        CurrentUser() = CurrentUserRecord();
        CurrentUser().bolAccesso = CurrentUser().bolLettura = CurrentUser().bolScrittura = true;
        m_pane = std::make_unique<frmStrutturaListini>();
        m_pane->setDatabase(m_db->db());
        m_pane->Init();
        m_pane->resize(300, 400);
        m_pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
        tree()->expandAll();
        QTRY_VERIFY(m_pane->findNode(QStringLiteral("EL00000100")).isValid());
        tree()->expandAll();
    }

    void cleanup()
    {
        m_pane.reset();
        m_db.reset();
    }

    void aDragWithShiftMovesTheNodeWhereItIsDropped_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("keys");
        QTest::addColumn<QString>("parentAfter");
        QTest::newRow("Shift: moved") << Qt::KeyboardModifiers(Qt::ShiftModifier) << "LV00000020";
        QTest::newRow("no key: nothing") << Qt::KeyboardModifiers() << "LV00000010";
        QTest::newRow("Shift and Ctrl: nothing") << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier)
                                                 << "LV00000010";
    }

    void aDragWithShiftMovesTheNodeWhereItIsDropped()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("the offscreen platform has no drag and drop (the X11 run covers it)");
        QFETCH(Qt::KeyboardModifiers, keys);
        QFETCH(QString, parentAfter);
        QWidget *viewport = tree()->viewport();
        const QPoint from = centreOf(QStringLiteral("EL00000100"));
        const QPoint to = centreOf(QStringLiteral("LV00000020"));

        // The drag runs a loop of its own: the pointer moves over the target and lets go from
        // within it, as a hand on the mouse would.
        QString highlighted;
        bool dragging = false;
        QTimer hand;
        hand.setSingleShot(true);
        hand.setInterval(200);
        connect(&hand, &QTimer::timeout, m_pane.get(), [&] {
            dragging = true;
            sendMouse(viewport, QEvent::MouseMove, to + QPoint(0, 1), Qt::LeftButton, keys);
            QTest::qWait(100);
            sendMouse(viewport, QEvent::MouseMove, to, Qt::LeftButton, keys);
            QTest::qWait(100);
            highlighted = m_pane->dropHighlightKey();
            sendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton, keys);
        });
        hand.start();
        sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, keys);
        QCOMPARE(m_pane->selectedKey(), QStringLiteral("EL00000100"));
        sendMouse(viewport, QEvent::MouseMove, from + QPoint(QApplication::startDragDistance() + 5, 0), Qt::LeftButton, keys);
        sendMouse(viewport, QEvent::MouseMove, from + QPoint(QApplication::startDragDistance() + 10, 0), Qt::LeftButton,
                  keys);

        const bool moves = parentAfter == QLatin1String("LV00000020");
        QCOMPARE(dragging, moves);   // without a drag the timer has not fired yet
        if (moves)
            QCOMPARE(highlighted, QStringLiteral("LV00000020"));
        else
            sendMouse(viewport, QEvent::MouseButtonRelease, from, Qt::NoButton, keys);
        QCOMPARE(m_pane->parentKey(QStringLiteral("EL00000100")), parentAfter);
        QCOMPARE(m_pane->dropHighlightKey(), QString());
        QSqlQuery stored(m_db->db());
        QVERIFY(stored.exec(QStringLiteral("SELECT \"IDLivello\" FROM \"tblVociListini\" WHERE \"IDVoceListino\" = 100")));
        QVERIFY(stored.next());
        QCOMPARE(stored.value(0).toLongLong(), moves ? 20 : 10);
        QVERIFY(m_services.messages->shown.isEmpty());
    }
};

QTEST_MAIN(TestPaneDrag)
#include "tst_panedrag.moc"
