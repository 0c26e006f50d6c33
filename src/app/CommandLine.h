#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace brenzola::cli {

// What the command line asks for; no argument at all starts the windows.
struct Request {
    enum class Kind { Gui, Version, CreateAdmin, Report, Help, Error };
    Kind kind = Kind::Gui;
    QString userName;
    QString displayName;
    QString reportName;
    QString formula;
    QString pdfPath;
    QString error;
};

Request parse(const QStringList &arguments);
QString usage();
QString versionText();

// Reads one line (the password) from standard input, without echo when it is a terminal.
std::optional<QString> readPassword();

// Creates the database if needed and stores an administrator; messages go to standard
// output and error. Returns the process exit code.
int createAdmin(const QString &userName, const QString &displayName);

} // namespace brenzola::cli
