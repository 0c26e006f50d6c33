#include "core/ProgramFolder.h"

#include "BuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace brenzola {

QString programFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("BRENZOLA_PROGRAM_FOLDER");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);

    // The command line is read, in the user's language, before any application object exists;
    // the program's own file says where it is then.
    const QString programDir = QCoreApplication::instance()
        ? QCoreApplication::applicationDirPath()
        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QStringList candidates = {
        programDir + QStringLiteral("/../share/brenzola"),
        QString::fromUtf8(build::sourceShareDir),
        QString::fromUtf8(build::installedShareDir),
    };
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate + QStringLiteral("/LANGUAGE")).isDir())
            return QDir::cleanPath(candidate);
    }
    return QDir::cleanPath(candidates.constLast());
}

} // namespace brenzola
