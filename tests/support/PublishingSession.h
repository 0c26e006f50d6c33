#pragma once

#include "web/FtpPublisher.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTest>

// What the publishing tests share: files written and read back on this machine, and a
// publisher whose log lines are kept for the test to read.
namespace brenzola::test {

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every line any session of the test program logged, to make sure no password ever reaches
// the log.
inline QStringList everyLine;

struct PublishingSession {
    QStringList log;
    ftp::Publisher publisher{[this](const QString &line) {
        log.append(line);
        everyLine.append(line);
    }};
};

} // namespace brenzola::test
