#include "core/CurrentUser.h"
#include "core/Database.h"
#include "support/ScriptedServices.h"
#include "support/TestDatabase.h"
#include "ui/ReportDocument.h"
#include "ui/WidgetReports.h"
#include "web/frmAgendaInternet.h"
#include "web/frmSelezioneSitoWeb.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>

using namespace brenzola;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;

namespace {

void signIn(bool mayWrite)
{
    CurrentUser() = CurrentUserRecord();
    CurrentUser().bolAccesso = true;
    CurrentUser().bolLettura = true;
    CurrentUser().bolScrittura = mayWrite;
    CurrentUser().bolStampa = true;
}

bool addSite(QSqlDatabase db, const QString &title, const QString &site, const QString &category = {})
{
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO \"tblAgendaInternet\" (\"strTitolo\", \"strSitoWeb\", \"strCategoria\") VALUES (?, ?, ?)"));
    insert.addBindValue(title);
    insert.addBindValue(site);
    insert.addBindValue(category);
    return insert.exec();
}

QStringList listed(const frmAgendaInternet &window)
{
    QStringList titles;
    const QAbstractItemModel *model = window.grid()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        titles.append(model->index(row, 0).data().toString());
    return titles;
}

QStringList pickerRows(const frmSelezioneSitoWeb &picker)
{
    QStringList rows;
    for (int i = 0; i < picker.lvwSeleziona()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = picker.lvwSeleziona()->topLevelItem(i);
        rows.append(item->text(0) + u'|' + item->text(1) + u'|' + item->text(2));
    }
    return rows;
}

} // namespace

class TestAgenda : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<frmAgendaInternet> m_window;
    ScriptedServices m_services;

    QSqlDatabase db() const { return m_database->db(); }

    void open()
    {
        m_window = std::make_unique<frmAgendaInternet>(db());
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_window->Init();
        m_window->show();
    }

    void click(const char *tool) { m_window->tool(QString::fromLatin1(tool))->trigger(); }
    QLineEdit *field(const char *name) { return m_window->findChild<QLineEdit *>(QString::fromUtf8(name)); }

private Q_SLOTS:
    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        m_services = ScriptedServices::install();
        signIn(true);
        m_database = std::make_unique<TestDatabase>(QString::fromLatin1(database::mainConnection));
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
    }

    void cleanup()
    {
        m_window.reset();
        m_database.reset();
    }

    void openingListsTheTitlesThatBeginWithADigit()
    {
        QVERIFY(addSite(db(), QStringLiteral("Comune"), QStringLiteral("www.comune.it")));
        QVERIFY(addSite(db(), QStringLiteral("24 ore"), QStringLiteral("www.24ore.it")));
        open();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Agenda Indirizzi Internet"));
        QCOMPARE(listed(*m_window), QStringList{"24 ore"});
        QCOMPARE(m_window->grid()->objectName(), QStringLiteral("grdAgenda"));
        QTest::mouseClick(m_window->letterLabel(2), Qt::LeftButton);
        QCOMPARE(listed(*m_window), QStringList{"Comune"});
        QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("lblTitolo"))->text(), QStringLiteral("Titolo"));
    }

    // The title is required, and the message names the window.
    void aTitleIsRequiredThenTheEntryIsStored()
    {
        open();
        click("mnuNuovo");
        QVERIFY(field("txtTitolo")->hasFocus() || !m_window->isActiveWindow());
        QTest::keyClicks(field("txtSitoWeb"), QStringLiteral("www.esempio.it"));
        click("mnuSalva");
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Agenda Indirizzi Internet]"));
        QCOMPARE(m_window->editMode(), int(RecordEditor::Adding));
        QTest::keyClicks(field("txtTitolo"), QStringLiteral("1 Esempio"));
        auto *notes = m_window->findChild<QPlainTextEdit *>(QStringLiteral("txtNote"));
        notes->setPlainText(QString(300, u'n'));
        QCOMPARE(notes->toPlainText().size(), 255);
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuSalva");
        QCOMPARE(listed(*m_window), QStringList{"1 Esempio"});
        QCOMPARE(field("txtSitoWeb")->text(), QStringLiteral("www.esempio.it"));
        QCOMPARE(notes->toPlainText(), QString(255, u'n'));
    }

    void theSiteOpensWithItsScheme_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("bare") << "www.esempio.it" << QStringList{"http://www.esempio.it"};
        QTest::newRow("with scheme") << "http://www.esempio.it" << QStringList{"http://www.esempio.it"};
        QTest::newRow("scheme inside") << "vedi http://x.it" << QStringList{"vedi http://x.it"};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void theSiteOpensWithItsScheme()
    {
        QFETCH(QString, site);
        QFETCH(QStringList, opened);
        QVERIFY(addSite(db(), QStringLiteral("1 Sito"), site));
        open();
        QTest::mouseClick(m_window->findChild<QLabel *>(QStringLiteral("lblLinkSitoWeb")), Qt::LeftButton);
        QCOMPARE(m_services.shell->opened, opened);
    }

    void printShowsTheCurrentEntry()
    {
        QVERIFY(addSite(db(), QStringLiteral("1 Uno"), QStringLiteral("www.uno.it")));
        QVERIFY(addSite(db(), QStringLiteral("2 Due"), QStringLiteral("www.due.it")));
        QString printed;
        reports::setPreviewHook([&printed](QPrintPreviewDialog &, report::ReportDocument &report) {
            printed = report.document().toPlainText();
        });
        open();
        click("mnuUltimo");
        click("mnuStampa");
        reports::setPreviewHook({});
        QVERIFY2(printed.contains(QStringLiteral("www.due.it")), qPrintable(printed));
        QVERIFY(!printed.contains(QStringLiteral("www.uno.it")));
    }

    // The picker lists every entry whatever the agenda shows, in reading order.
    void thePickerListsEveryEntry()
    {
        QVERIFY(addSite(db(), QStringLiteral("zeta"), QStringLiteral("www.zeta.it"), QStringLiteral("Giochi")));
        QVERIFY(addSite(db(), QStringLiteral("Alfa"), QStringLiteral("www.alfa.it")));
        QVERIFY(addSite(db(), QStringLiteral("3 Tre"), QStringLiteral("www.tre.it")));
        QLineEdit address;
        frmSelezioneSitoWeb picker(db());
        picker.Init(&address);
        QCOMPARE(picker.windowTitle(), QStringLiteral("Seleziona Sito Web"));
        QCOMPARE(pickerRows(picker), (QStringList{"3 Tre||www.tre.it", "Alfa||www.alfa.it", "zeta|Giochi|www.zeta.it"}));
        QCOMPARE(picker.minimumSize(), QSize(400, 400));
    }

    // Choosing by double click needs no right; the tool needs the right to write and a
    // non-empty list.
    void thePickerRights_data()
    {
        QTest::addColumn<bool>("mayWrite");
        QTest::addColumn<bool>("byTool");
        QTest::addColumn<QString>("expected");
        QTest::newRow("writer, tool") << true << true << "www.alfa.it";
        QTest::newRow("reader, tool") << false << true << "prima";
        QTest::newRow("reader, double click") << false << false << "www.alfa.it";
    }

    void thePickerRights()
    {
        QFETCH(bool, mayWrite);
        QFETCH(bool, byTool);
        QFETCH(QString, expected);
        QVERIFY(addSite(db(), QStringLiteral("Alfa"), QStringLiteral("www.alfa.it")));
        signIn(mayWrite);
        QLineEdit address(QStringLiteral("prima"));
        frmSelezioneSitoWeb picker(db());
        picker.Init(&address);
        picker.show();
        if (byTool) {
            picker.tool(QStringLiteral("mnuSeleziona"))->trigger();
        } else {
            QTreeWidget *list = picker.lvwSeleziona();
            const QRect row = list->visualItemRect(list->topLevelItem(0));
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        }
        QCOMPARE(address.text(), expected);
        QCOMPARE(picker.isVisible(), expected == QLatin1String("prima"));
    }

    void anEmptyPickerKeepsTheAddress()
    {
        QLineEdit address(QStringLiteral("prima"));
        frmSelezioneSitoWeb picker(db());
        picker.Init(&address);
        picker.show();
        picker.tool(QStringLiteral("mnuSeleziona"))->trigger();
        QVERIFY(picker.isVisible());
        picker.tool(QStringLiteral("mnuChiudi"))->trigger();
        QVERIFY(!picker.isVisible());
        QCOMPARE(address.text(), QStringLiteral("prima"));
    }
};

QTEST_MAIN(TestAgenda)
#include "tst_agenda.moc"
