#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// What an earlier send put on a server: for one place (server, user and folder), the name,
// size and SHA-256 of every file sent there. A send of only what changed compares the
// catalogue's files with it, and deletes on the server nothing it does not name.
namespace brenzola::ftp {

struct SentFile {
    qint64 size = 0;
    QByteArray sha256; // hexadecimal

    friend bool operator==(const SentFile &, const SentFile &) = default;
};

// A local file as a manifest describes it; nothing when it cannot be read.
std::optional<SentFile> describeFile(const QString &path);

class Manifest {
public:
    // The manifest of a place, kept in folder; empty when none was kept or it cannot be read.
    static Manifest load(const QString &folder, const QString &location);
    // Written whole or not at all.
    bool save() const;

    // Where manifests are kept when nobody says otherwise: the per-user data folder.
    static QString defaultFolder();

    QMap<QString, SentFile> files;

private:
    QString m_path;
    QString m_location;
};

} // namespace brenzola::ftp
