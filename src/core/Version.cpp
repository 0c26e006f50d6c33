/*
 * Converts between "major.minor.revision" text and three integers, and parses the build's version
 * string.
 */
#include "core/Version.h"

#include "BuildInfo.h"

#include <QStringList>

namespace brenzola {

ProgramVersion ProgramVersion::parse(const QString &text)
{
    const QStringList parts = text.split(u'.');
    ProgramVersion version;
    // A missing or non-numeric part becomes 0: "2.1" gives 2.1.0, and "2.x.3" gives 2.0.3.
    version.major = parts.value(0).toInt();
    version.minor = parts.value(1).toInt();
    version.revision = parts.value(2).toInt();
    return version;
}

ProgramVersion ProgramVersion::current()
{
    return parse(QString::fromLatin1(build::version));
}

QString ProgramVersion::text() const
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision);
}

} // namespace brenzola
