/*
 * Keeps, for each publishing place, a JSON record of every file sent there, and describes local
 * files in the same form so the two can be compared. load derives the record's path from the
 * place, reads it and keeps only well-formed entries. save writes the map back to that same path
 * through QSaveFile. A Manifest is meant to come from load: a default-made one has no path, and
 * save refuses it.
 */
#include "web/PublishManifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace brenzola::ftp {

// Size and hash come from one open: addData reads the file to its end, and a read error there
// gives nothing rather than a partial hash.
std::optional<SentFile> describeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    // toHex gives 64 characters, the length load requires of a stored digest.
    return SentFile{file.size(), hash.result().toHex()};
}

QString Manifest::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Brenzola/DATA/Pubblicazioni");
}

Manifest Manifest::load(const QString &folder, const QString &location)
{
    Manifest manifest;
    manifest.m_location = location;
    // One file per place, named by the place's hash: any server or folder name makes a
    // plain file name.
    manifest.m_path = QDir(folder).filePath(
        QString::fromLatin1(QCryptographicHash::hash(location.toUtf8(), QCryptographicHash::Sha256).toHex())
        + QStringLiteral(".json"));
    QFile file(manifest.m_path);
    if (!file.open(QIODevice::ReadOnly))
        return manifest;
    // JSON that cannot be parsed, or that is not an object, gives an empty object; its missing
    // place fails the check below, so the manifest stays empty.
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    // A file of another place (never, but for a hash that met its twin) counts as none.
    if (stored.value(QStringLiteral("luogo")).toString() != location)
        return manifest;
    const QJsonArray files = stored.value(QStringLiteral("file")).toArray();
    for (const QJsonValue &entry : files) {
        const QJsonObject sent = entry.toObject();
        const QString name = sent.value(QStringLiteral("nome")).toString();
        const QByteArray sha256 = sent.value(QStringLiteral("sha256")).toString().toLatin1();
        // An entry needs a name and a 64-character hex digest; others are skipped. A missing size
        // reads as -1, which no real file has, so that entry never matches a local file.
        if (name.isEmpty() || sha256.size() != 64)
            continue;
        manifest.files.insert(name, {qint64(sent.value(QStringLiteral("dimensione")).toDouble(-1)), sha256});
    }
    return manifest;
}

bool Manifest::save() const
{
    // mkpath creates the manifest folder when it is missing; if it cannot, nothing is written.
    if (m_path.isEmpty() || !QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    QJsonArray files;
    // QMap iterates in key order, so entries are written sorted by name.
    for (auto sent = this->files.cbegin(); sent != this->files.cend(); ++sent) {
        files.append(QJsonObject{{QStringLiteral("nome"), sent.key()},
                                 {QStringLiteral("dimensione"), double(sent->size)},
                                 {QStringLiteral("sha256"), QString::fromLatin1(sent->sha256)}});
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("luogo"), m_location}, {QStringLiteral("file"), files}})
                   .toJson(QJsonDocument::Indented));
    return file.commit();
}

} // namespace brenzola::ftp
