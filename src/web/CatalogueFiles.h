#pragma once

#include "core/LanguageStrings.h"
#include "core/Result.h"
#include "web/CatalogueWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

// What both kinds of catalogue share: the files a catalogue wrote into its folder, and
// nothing else, are its own to replace and delete.
namespace brenzola::catalogue::detail {

// The picture's own suffix with its dot (".jpg", ".jpeg"), none when the name has none.
inline QString extensionOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? QString() : u'.' + suffix;
}

inline bool isPicture(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The shapes of the names the catalogue gives its files: the index page, the background,
// the logo, the site map, and "EL" with eight digits for an item's page and picture, each
// picture with its own suffix, and "-mini" after the digits for the picture made small. A name in the list of the catalogue's files that has none of these shapes was
// not written there by a catalogue, and is not deleted on its word.
inline bool hasCatalogueShape(const QString &name)
{
    static const QRegularExpression shape(
        QStringLiteral("\\A(?:EL[0-9]{8}(?:-mini)?|back|index|sitemap)(?:\\.[^./\\x00-\\x1f]+)?\\z"));
    return shape.match(name).hasMatch();
}

// The files the catalogue wrote into its folder, listed in a hidden file of the folder, so
// that the next run removes exactly those it does not write again: whatever else the user
// keeps there (a note, a picture, a sub-folder) stays, and a list named like a folder that
// was never a catalogue cannot empty it. A run that stops half-way lists what it wrote beside
// what the previous run had, so nothing of either is forgotten.
class OwnFiles {
public:
    explicit OwnFiles(const QDir &folder)
        : m_folder(folder)
    {
        // A list that is a link, or not ours, names nothing: when in doubt a file stays.
        const QString path = m_folder.filePath(ownFilesName);
        if (QFileInfo(path).isSymLink())
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        if (lines.value(0) != ownFilesMark)
            return;
        for (const QString &name : lines.mid(1)) {
            if (hasCatalogueShape(name))
                m_before.insert(name);
        }
    }

    ~OwnFiles()
    {
        if (!m_finished)
            save(m_before + m_written);
    }

    OwnFiles(const OwnFiles &) = delete;
    OwnFiles &operator=(const OwnFiles &) = delete;

    // Copies a picture into the folder as `name`, replacing a file of that name.
    Status copyPicture(const QString &source, const QString &name)
    {
        const Result<QString> target = claim(name);
        if (!target)
            return target.status();
        if (QFile::exists(*target) && !QFile::remove(*target))
            return Status::failure(uiText({"CATALOGO WEB", "Immagine Non Sostituita"}).arg(QDir::toNativeSeparators(*target)));
        if (!QFile::copy(source, *target)) {
            return Status::failure(uiText({"CATALOGO WEB", "Immagine Non Copiata"})
                                       .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(*target)));
        }
        return {};
    }

    // A page of the classic catalogue, in its code page.
    Status writePage(const QString &name, const QString &text) { return writeFile(name, pageBytes(text)); }

    Status writeFile(const QString &name, const QByteArray &bytes)
    {
        const Result<QString> target = claim(name);
        if (!target)
            return target.status();
        QFile file(*target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) < 0 || !file.flush()) {
            return Status::failure(uiText({"CATALOGO WEB", "Pagina Non Scritta"})
                                       .arg(QDir::toNativeSeparators(*target), file.errorString()));
        }
        return {};
    }

    // Deletes the files of the previous run that this one did not write again, and lists
    // this run's files for the next.
    Status finish()
    {
        m_finished = true;
        QSet<QString> kept = m_written;
        QString refused;
        for (const QString &name : m_before - m_written) {
            const QString path = m_folder.filePath(name);
            const QFileInfo info(path);
            // A link or a folder in the place of an old file was put there by someone else.
            if (info.isSymLink() || !info.isFile())
                continue;
            if (!QFile::remove(path)) {
                kept.insert(name);
                if (refused.isEmpty())
                    refused = name;
            }
        }
        const Status saved = save(kept);
        if (!refused.isEmpty()) {
            return Status::failure(uiText({"CATALOGO WEB", "Cartella Non Svuotata"})
                                       .arg(QDir::toNativeSeparators(m_folder.path()), refused));
        }
        return saved;
    }

private:
    // The path to write the file `name` to, listed as the catalogue's from now on. A link of
    // that name is removed first, so that writing never reaches through it to a file outside.
    Result<QString> claim(const QString &name)
    {
        const QString path = m_folder.filePath(name);
        m_written.insert(name);
        QFile link(path);
        if (QFileInfo(path).isSymLink() && !link.remove()) {
            return Result<QString>::failure(
                uiText({"CATALOGO E POSTA", "Collegamento"}).arg(QDir::toNativeSeparators(path), link.errorString()));
        }
        return path;
    }

    Status save(const QSet<QString> &names) const
    {
        const QString path = m_folder.filePath(ownFilesName);
        if (QFileInfo(path).isSymLink() || (names.isEmpty() && QFileInfo::exists(path)))
            QFile::remove(path);
        if (names.isEmpty())
            return {};
        QStringList sorted(names.begin(), names.end());
        sorted.sort();
        sorted.prepend(ownFilesMark);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write((sorted.join(u'\n') + u'\n').toUtf8()) < 0 || !file.commit()) {
            return Status::failure(
                uiText({"CATALOGO E POSTA", "Elenco File"}).arg(QDir::toNativeSeparators(path), file.errorString()));
        }
        return {};
    }

    static constexpr QLatin1StringView ownFilesMark{"BRENZOLA CATALOGO 1"};

    QDir m_folder;
    QSet<QString> m_before;    // listed by the previous run
    QSet<QString> m_written;   // written by this one
    bool m_finished = false;
};


} // namespace brenzola::catalogue::detail
