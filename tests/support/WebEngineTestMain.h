#pragma once

// The main of a test program that opens the web browser window: Qt WebEngine set up as the
// program sets it up, and the settings and the browser's own stores in a folder of the run,
// never the user's.

#include "web/WebEngineSandbox.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace brenzola::test {

template <typename Test>
int webEngineTestMain(int argc, char **argv)
{
    webengine::disableSandboxForRoot();
    // The offscreen platform has no GPU to give Chromium.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        flags += " --disable-gpu";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QFile::encodeName(home.path() + u'/' + QString::fromLatin1(name)));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace brenzola::test
