#pragma once

// Where the tests of the program's windows start: a user with every right, scripted
// services, a fresh database on the program's own connection holding one open list (1) with
// one level (1), and the main window as the program opens it.

#include "app/mdiMain.h"
#include "core/Settings.h"
#include "pricelist/frmStrutturaListini.h"
#include "support/ArchiveHarness.h"
#include "support/SqlFixture.h"

#include <QApplication>
#include <QTest>

#include <memory>

namespace brenzola::test {

struct ProgramWindows {
    ScriptedServices services;
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<mdiMain> main;

    QSqlDatabase db() const { return database->db(); }

    // Empty when ready, otherwise why not. The windows forget where they were left.
    QString start(const QString &listTitle, const QString &levelTitle)
    {
        signInWith({Permission::Accesso, Permission::Lettura, Permission::Scrittura, Permission::Stampa,
                    Permission::Impostazioni, Permission::Rubrica, Permission::Admin});
        services = ScriptedServices::install();
        database = std::make_unique<TestDatabase>(QString::fromLatin1(database::mainConnection));
        if (!database->error().isEmpty())
            return database->error();
        if (!exec(db(), QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"bolAperto\") "
                                       "VALUES (1, ?, ?)"),
                  {listTitle, true})
            || !exec(db(), QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", "
                                          "\"IDListino\", \"strDescrizione\") VALUES (1, 0, 1, ?)"),
                     {levelTitle}))
            return QStringLiteral("the list and its level could not be written");
        settings::openStore()->remove(QStringLiteral("Finestre"));
        return {};
    }

    // False when the main window did not become the active window.
    bool openMain()
    {
        main = std::make_unique<mdiMain>();
        main->registerProgramWindows();
        main->treePane()->setDatabase(db());
        main->Init();
        main->resize(1280, 860);
        main->show();
        QApplication::setActiveWindow(main.get());
        if (!QTest::qWaitForWindowActive(main.get()))
            return false;
        main->treePane()->Init();
        return true;
    }

    void finish()
    {
        main.reset();
        database.reset();
    }
};

} // namespace brenzola::test
