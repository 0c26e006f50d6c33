#pragma once

// What the tests of the archive windows share: a fresh database on the program's own
// connection (the reports read it), scripted services, the window under test and the few
// ways the tests work it.

#include "core/CurrentUser.h"
#include "core/Database.h"
#include "support/ScriptedServices.h"
#include "support/TestDatabase.h"
#include "ui/ReportDocument.h"
#include "ui/RecordEditor.h"
#include "ui/ReportPreview.h"
#include "ui/ReportPreviewWindow.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QList>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <optional>

namespace brenzola::test {

// The signed-in user holds exactly these rights.
inline void signInWith(const QList<Permission> &rights)
{
    CurrentUserRecord user;
    for (const Permission right : rights) {
        switch (right) {
        case Permission::None: break;
        case Permission::Accesso: user.bolAccesso = true; break;
        case Permission::Lettura: user.bolLettura = true; break;
        case Permission::Scrittura: user.bolScrittura = true; break;
        case Permission::Stampa: user.bolStampa = true; break;
        case Permission::Impostazioni: user.bolImpostazioni = true; break;
        case Permission::Rubrica: user.bolRubrica = true; break;
        case Permission::Admin: user.bolAdmin = true; break;
        }
    }
    CurrentUser() = user;
}

template <typename Window>
class ArchiveHarness {
protected:
    // Fresh services and database; the database's error, empty when it opened.
    QString start()
    {
        m_services = ScriptedServices::install();
        m_database = std::make_unique<TestDatabase>(QString::fromLatin1(database::mainConnection));
        return m_database->error();
    }

    void finish()
    {
        m_window.reset();
        m_database.reset();
    }

    QSqlDatabase db() const { return m_database->db(); }

    // The window as the main window opens it; `before` runs ahead of its Init.
    Window &open(const std::function<void(Window &)> &before = {})
    {
        m_window = std::make_unique<Window>(db());
        // The test owns the window: closing it must not delete it under the test's feet.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        if (before)
            before(*m_window);
        m_window->Init();
        m_window->show();
        return *m_window;
    }

    void click(const char *tool) { m_window->tool(QString::fromLatin1(tool))->trigger(); }

    template <typename Widget = QLineEdit>
    Widget *field(const char *name) const
    {
        return m_window->template findChild<Widget *>(QString::fromUtf8(name));
    }

    // The text of the preview a click on the tool brings up; empty when none comes up.
    QString printedBy(const char *tool)
    {
        QString printed;
        reports::setPreviewHook([&printed](ReportPreviewWindow &, report::ReportDocument &report) {
            printed = report.plainText();
        });
        click(tool);
        reports::setPreviewHook({});
        return printed;
    }

    // The texts of one column of the grid, top to bottom.
    QStringList gridColumn(int column) const
    {
        QStringList texts;
        const QAbstractItemModel *model = m_window->grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts.append(model->index(row, column).data().toString());
        return texts;
    }

    // The standard tools that can be clicked, in tool-bar order.
    QStringList enabledTools() const
    {
        QStringList keys;
        for (const QString &key : RecordEditor::standardTools()) {
            if (const QAction *action = m_window->tool(key); action && action->isEnabled())
                keys.append(key);
        }
        return keys;
    }

    QString toolTip(const char *tool) const { return m_window->tool(QString::fromLatin1(tool))->toolTip(); }

    // Moves with the tools onto the row of the identifier; false when the window does not
    // list it.
    bool moveTo(qint64 id)
    {
        click("mnuPrimo");
        for (int step = 0; step < m_window->source().rowCount() && m_window->source().currentId() != id; ++step)
            click("mnuSuccessivo");
        return m_window->source().currentId() == id;
    }

    // The window stands on the row of the identifier (none: on no row): the field shows its
    // name and the grid, where there is one, marks it.
    void expectCurrent(std::optional<qint64> id, const char *nameField, const QString &name)
    {
        QCOMPARE(m_window->source().currentId(), id);
        QCOMPARE(field(nameField)->text(), name);
        if (QTableView *grid = m_window->grid()) {
            QCOMPARE(grid->currentIndex().row(), m_window->source().current());
            if (id)
                QVERIFY(grid->selectionModel()->isRowSelected(m_window->source().current(), {}));
        }
    }

    // Three rows listed in this order (or one), one of them deleted through the window: the
    // row that followed it becomes current, or the one before it when it was the last, or
    // none when it was the only one. `add` stores a row of that name and gives its identifier.
    static void neighbourCases()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("current");   // -1: none
        QTest::newRow("first") << 3 << 0 << 1;
        QTest::newRow("middle") << 3 << 1 << 2;
        QTest::newRow("last") << 3 << 2 << 1;
        QTest::newRow("the only one") << 1 << 0 << -1;
    }

    void checkNeighbourAfterDelete(const std::function<qint64(const QString &name)> &add, const char *nameField,
                                   bool confirmed = true)
    {
        QFETCH(int, rows);
        QFETCH(int, deleted);
        QFETCH(int, current);
        const QStringList names{QStringLiteral("1 Primo"), QStringLiteral("2 Secondo"), QStringLiteral("3 Terzo")};
        QList<qint64> ids;
        for (int row = 0; row < rows; ++row)
            ids.append(add(names.at(row)));
        QVERIFY(!ids.contains(0));
        open();
        QVERIFY(moveTo(ids.at(deleted)));
        if (confirmed)
            m_services.messages->answers.enqueue(MessageAnswer::Yes);
        click("mnuElimina");
        QCOMPARE(m_window->source().rowCount(), rows - 1);
        if (current < 0) {
            expectCurrent(std::nullopt, nameField, QString());
            QCOMPARE(enabledTools(), (QStringList{"mnuNuovo", "mnuChiudi"}));
        } else {
            expectCurrent(ids.at(current), nameField, names.at(current));
        }
    }

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Window> m_window;
    ScriptedServices m_services;
};

} // namespace brenzola::test
