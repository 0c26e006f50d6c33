#include "app/CommandLine.h"
#include "app/Database.h"
#include "app/LanguageStrings.h"
#include "app/ProgramFolder.h"
#include "app/Settings.h"
#include "ui/Services.h"
#include "ui/WidgetServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLockFile>
#include <QMainWindow>
#include <QStandardPaths>
#include <QTextStream>

#include <memory>

using namespace brenzola;

namespace {

int runWindows(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brenzola"));

    // A second copy ends at once, before it shows anything.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QLockFile lock(runtime + QStringLiteral("/brenzola.lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 0;

    installWidgetServices();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto store = settings::openStore();
    LoadPreferences(*store, programFolder());

    const Preferences &prefs = preferences();
    Result<QSqlDatabase> db = prefs.connection
                                  ? database::open(prefs.connection.value(), QString::fromLatin1(database::mainConnection))
                                  : Result<QSqlDatabase>(prefs.connection.status());
    QApplication::restoreOverrideCursor();
    if (!db) {
        services::messages().error(QStringLiteral("Brenzola"), db.error());
        return 1;
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Brenzola"));
    auto *label = new QLabel(QStringLiteral("Database: %1").arg(prefs.connection->displayName()), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(800, 600);
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const cli::Request request = cli::parse(arguments);

    if (request.kind == cli::Request::Kind::Gui)
        return runWindows(argc, argv);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brenzola"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    switch (request.kind) {
    case cli::Request::Kind::Version:
        out << cli::versionText() << '\n';
        return 0;
    case cli::Request::Kind::Help:
        out << cli::usage();
        return 0;
    case cli::Request::Kind::CreateAdmin:
        return cli::createAdmin(request.userName, request.displayName);
    case cli::Request::Kind::Error:
        err << request.error << '\n' << cli::usage();
        return 2;
    case cli::Request::Kind::Gui:
        break;
    }
    return 0;
}
