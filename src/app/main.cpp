#include "app/BackupCommands.h"
#include "app/CatalogueCommand.h"
#include "app/CommandLine.h"
#include "app/PublishCommand.h"
#include "app/ReportCommand.h"
#include "app/SendMailCommand.h"
#include "app/SupplierCommands.h"
#include "app/SingleInstance.h"
#include "app/frmLogin.h"
#include "app/frmPrimoAvvio.h"
#include "app/frmSplashScreen.h"
#include "app/mdiMain.h"
#include "core/Accounts.h"
#include "core/Backup.h"
#include "core/CurrentUser.h"
#include "core/Database.h"
#include "core/LanguageStrings.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "pricelist/ListReport.h"
#include "pricelist/frmStrutturaListini.h"
#include "ui/Services.h"
#include "ui/DesktopServices.h"
#include "web/WebEngineSandbox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <QTranslator>

#include <memory>

using namespace brenzola;

namespace {

// The start-up pauses that let the splash be seen; BRENZOLA_STARTUP_PAUSE_MS shortens them
// for scripted runs.
void pause()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("BRENZOLA_STARTUP_PAUSE_MS", &ok);
    QThread::msleep(ok ? ms : 1500);
}

int runWindows(int argc, char **argv)
{
    // The web browser window's pages are drawn by Qt WebEngine, which shares its drawing
    // context with the windows only when asked before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const bool withoutSandbox = webengine::disableSandboxForRoot();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brenzola"));
    // The desktop matches the windows with the menu entry, and so with its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("it.brenzola.Brenzola"));

    // A second copy ends at once, before it shows anything.
    const InstanceLock instance = takeInstanceLock(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (instance.outcome == InstanceLock::Outcome::AlreadyRunning)
        return 0;
    if (!instance.warning.isEmpty())
        QTextStream(stderr) << instance.warning << '\n';

    installWidgetServices();
    listreport::install();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents();
    const auto store = settings::openStore();
    LoadPreferences(*store, programFolder());
    LoadLanguage(programFolder(), preferences().languageFile);
    // Qt's own buttons (Sì/No, Annulla) speak the language of the texts, which names itself.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(uiText({"CATALOGO MODERNO", "Lingua"})), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    // Said once, in the user's language, as soon as there is one.
    if (withoutSandbox)
        QTextStream(stderr) << uiText({"FINESTRE E AIUTO", "Senza Sandbox"}) << '\n';
    QApplication::processEvents();

    const Preferences &prefs = preferences();
    const QString connectionName = QString::fromLatin1(database::mainConnection);
    Result<QSqlDatabase> opened = prefs.connection ? database::open(prefs.connection.value(), connectionName)
                                                   : Result<QSqlDatabase>(prefs.connection.status());
    if (!opened) {
        // Said as it is: a database that cannot be opened is not a wrong password.
        QApplication::restoreOverrideCursor();
        services::messages().error(QStringLiteral("Brenzola"), opened.error());
        return 1;
    }
    QSqlDatabase db = opened.value();

    const Result<bool> anyUser = accounts::hasAnyUser(db);
    QApplication::restoreOverrideCursor();
    if (!anyUser) {
        services::messages().error(QStringLiteral("Brenzola"), anyUser.error());
        return 1;
    }
    if (!anyUser.value()) {
        frmPrimoAvvio firstStart(db);
        firstStart.Init();
        if (firstStart.exec() != QDialog::Accepted)
            return 0;
    }
    {
        frmLogin login(db);
        login.Init();
        login.exec();
    }
    if (!CurrentUser().bolAccesso)
        return 0;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents();
    pause();
    auto splash = std::make_unique<frmSplashScreen>();
    splash->show();
    QApplication::processEvents();
    pause();

    mdiMain window;
    window.registerProgramWindows();
    window.Init();
    // The tree beside a child window and its tools needs room: the window opens over most of
    // the screen, never below its smallest size.
    if (const QScreen *screen = window.screen()) {
        const QRect room = screen->availableGeometry();
        window.resize((room.size() * 0.9).expandedTo(window.minimumSize()));
        window.move(room.center() - window.rect().center());
    }
    window.show();
    frmStrutturaListini *pane = window.treePane();
    pane->Init();
    pause();

    splash.reset();
    // The keyboard goes to the main window once the splash is gone, whether or not a window
    // manager hands it over: its shortcuts answer only while it is active.
    window.activateWindow();
    QApplication::processEvents();
    QApplication::restoreOverrideCursor();
    const int code = app.exec();
    // Once a day, at exit, a copy of everything goes into the data folder: the shop that never
    // thinks of backups still has last week's.
    if (const int kept = settings::dailyBackups(*settings::openStore()); kept > 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const Result<QString> daily = backup::writeDaily(db, backup::automaticFolder(), kept, QDate::currentDate());
        QApplication::restoreOverrideCursor();
        if (!daily)
            services::messages().error(QStringLiteral("Brenzola"),
                                       uiText({"BACKUP E RIPRISTINO", "Backup Automatico Fallito"}).arg(daily.error()));
    }
    db = QSqlDatabase();
    return code;
}

int runReport(int argc, char **argv, const cli::Request &request)
{
    // Pages are laid out with fonts, which need a GUI application, but not a display.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Brenzola"));
    return cli::reportToPdf(request.reportName, request.formula, request.pdfPath, request.progress);
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Refusals and --help speak the language the user chose in the settings.
    LoadLanguage(programFolder(), settings::read(*settings::openStore(), Setting::LanguageFile));
    const cli::Request request = cli::parse(arguments);

    if (request.kind == cli::Request::Kind::Gui)
        return runWindows(argc, argv);
    if (request.kind == cli::Request::Kind::Report)
        return runReport(argc, argv, request);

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
    case cli::Request::Kind::Catalogue:
        return cli::writeCatalogue(request);
    case cli::Request::Kind::Publish:
        return cli::publishFolder(request);
    case cli::Request::Kind::SendMail:
        return cli::sendMail(request);
    case cli::Request::Kind::Import:
        return cli::importSupplierFile(request);
    case cli::Request::Kind::Export:
        return cli::exportList(request);
    case cli::Request::Kind::ChangeCosts:
        return cli::changeCosts(request);
    case cli::Request::Kind::Reprice:
        return cli::reprice(request);
    case cli::Request::Kind::Backup:
        return cli::backupDatabase(request);
    case cli::Request::Kind::Restore:
        return cli::restoreDatabase(request);
    case cli::Request::Kind::PriceChanges:
        return cli::priceChanges(request);
    case cli::Request::Kind::Error:
        err << request.error << '\n' << cli::usage();
        // Scripts that import read 1 as "nothing was written" and 2 as "some rows refused".
        return arguments.contains(QStringLiteral("--import")) ? 1 : 2;
    case cli::Request::Kind::Gui:
    case cli::Request::Kind::Report:
        break;
    }
    return 0;
}
