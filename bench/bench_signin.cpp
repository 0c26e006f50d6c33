// From an accepted sign-in to a settled main window, as the program starts once the password
// is checked: the frame built with every program window registered, shown, the tree pane
// filled with the open lists, and the event loop run until it has nothing left to do. On one
// open list of 1,000,000 items in 20,000 levels (200 top levels, each heading 100 levels
// three deep, 50 items in every level) against the same shape with 1,000 items: the ratio of
// the times (goal: at most 1.5) and the resident memory the large list adds (goal: at most
// 64 MiB). The password check itself costs the same whatever the lists hold, and is left out.
// Run it by hand to measure (build/bench/bench_signin); the figures are printed at the end.
// With BRENZOLA_TEST_PG_URL set the same set also runs against that PostgreSQL server. The
// SQLite files are kept under the temporary folder between runs.

#include "BenchSupport.h"

#include "app/mdiMain.h"
#include "core/CurrentUser.h"
#include "core/Database.h"
#include "core/LanguageStrings.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "pricelist/frmStrutturaListini.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace brenzola;

namespace {

constexpr double timeGoal = 1.5;
constexpr double memoryGoalMiB = 64;

bench::NestedList shape(bool large)
{
    return bench::openListShape(large);
}

bool prepare(const QString &engine, bool large)
{
    return bench::prepareOpenList(engine, large).isOpen();
}

// The program's own connection to the prepared database, as start-up opens it before the
// login window.
bool openMainConnection(const QString &engine, bool large)
{
    const auto description = bench::preparedDescription(engine, bench::openListPrefix(large));
    return description && database::open(*description, QString::fromLatin1(database::mainConnection));
}

void closeMainConnection()
{
    database::close(QString::fromLatin1(database::mainConnection));
}

void signInWithEveryRight()
{
    CurrentUserRecord user;
    user.displayName = QStringLiteral("Mario Rossi");
    user.userName = QStringLiteral("mario");
    user.bolAccesso = user.bolLettura = user.bolScrittura = user.bolStampa = true;
    user.bolImpostazioni = user.bolRubrica = user.bolAdmin = true;
    CurrentUser() = user;
}

// Counts every event delivered in the application but those of one timer.
class EventCounter : public QObject {
public:
    explicit EventCounter(const QObject *ignored) : m_ignored(ignored) {}
    int events = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *) override
    {
        if (watched != m_ignored)
            ++events;
        return false;
    }

private:
    const QObject *m_ignored;
};

// Runs the event loop until it has nothing left to do: twice in a row, a zero-timer fires
// with no other event delivered since the last one.
void waitUntilIdle()
{
    QTimer probe;
    probe.setSingleShot(true);
    probe.setInterval(0);
    EventCounter counter(&probe);
    QCoreApplication::instance()->installEventFilter(&counter);
    QEventLoop loop;
    int quietRounds = 0;
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        quietRounds = counter.events == 0 ? quietRounds + 1 : 0;
        counter.events = 0;
        if (quietRounds == 2)
            loop.quit();
        else
            probe.start();
    });
    probe.start();
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&counter);
}

// The main window as the program builds and shows it after the login, settled.
std::unique_ptr<mdiMain> showMainWindow()
{
    auto window = std::make_unique<mdiMain>();
    window->registerProgramWindows();
    window->Init();
    if (const QScreen *screen = window->screen()) {
        const QRect room = screen->availableGeometry();
        window->resize((room.size() * 0.9).expandedTo(window->minimumSize()));
        window->move(room.center() - window->rect().center());
    }
    window->show();
    window->treePane()->Init();
    window->activateWindow();
    waitUntilIdle();
    return window;
}

// The pane shows the one open list.
bool showsTheList(const mdiMain &window)
{
    const auto *view = window.treePane()->findChild<QAbstractItemView *>();
    return view && view->model() && view->model()->rowCount() == 1;
}

void BM_SignIn(benchmark::State &state, const QString &engine, bool large)
{
    if (!prepare(engine, large)) {
        state.SkipWithError("database not available");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        signInWithEveryRight();
        if (!openMainConnection(engine, large)) {
            state.SkipWithError("cannot open the main connection");
            return;
        }
        state.ResumeTiming();

        std::unique_ptr<mdiMain> window = showMainWindow();

        state.PauseTiming();
        const bool shown = showsTheList(*window);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closeMainConnection();
        if (!shown) {
            state.SkipWithError("the tree pane does not show the list");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["items"] = shape(large).items();
}

// The memory a settled main window holds: what the large list adds to it. Measured after the
// benchmarks, so that what the first window of the process loads once is not counted.
std::optional<double> memoryDifferenceMiB(const QString &engine)
{
    long held[2] = {-1, -1};
    for (const bool large : {false, true}) {
        signInWithEveryRight();
        if (!prepare(engine, large) || !openMainConnection(engine, large))
            return std::nullopt;
        const long before = bench::settledResidentKiB();
        {
            std::unique_ptr<mdiMain> window = showMainWindow();
            if (!showsTheList(*window))
                return std::nullopt;
            held[large ? 1 : 0] = bench::settledResidentKiB() - before;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closeMainConnection();
    }
    return (held[1] - held[0]) / 1024.0;
}

std::string name(bool large, const QString &engine)
{
    return "SignIn/" + std::to_string(shape(large).items()) + "/" + engine.toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    // The window needs a GUI application, but no display.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The settings of whoever runs it stay untouched.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brenzola"));
    const auto store = settings::openStore();
    LoadPreferences(*store, programFolder());
    LoadLanguage(programFolder(), preferences().languageFile);

    const QStringList available = bench::engineNames();
    for (const QString &engine : available) {
        for (const bool large : {false, true})
            benchmark::RegisterBenchmark(name(large, engine).c_str(), BM_SignIn, engine, large)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    // With repetitions, the ratios come from the medians.
    bench::RatioReporter reporter(bench::RatioReporter::Pick::PreferMedian);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int status = 0;
    const int large = shape(true).items();
    const int small = shape(false).items();
    for (const QString &engine : available) {
        const auto largeTime = reporter.time(name(true, engine));
        const auto smallTime = reporter.time(name(false, engine));
        if (!largeTime && !smallTime)
            continue; // left out by --benchmark_filter
        const std::optional<double> memory = memoryDifferenceMiB(engine);
        if (!largeTime || !smallTime || !memory) {
            std::printf("%s: no result\n", qPrintable(engine));
            status = 1;
            continue;
        }
        const double ratio = *largeTime / *smallTime;
        std::printf("%s: sign-in to a settled main window, %d items / %d items = %.2f (goal: at most %g): %s\n"
                    "%s: resident memory of the settled main window, %d items - %d items = %+.1f MiB "
                    "(goal: at most +%g MiB): %s\n",
                    qPrintable(engine), large, small, ratio, timeGoal, ratio <= timeGoal ? "met" : "NOT met",
                    qPrintable(engine), large, small, *memory, memoryGoalMiB, *memory <= memoryGoalMiB ? "met" : "NOT met");
    }
    bench::cleanup();
    benchmark::Shutdown();
    return status;
}
