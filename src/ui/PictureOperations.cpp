#include "ui/PictureOperations.h"

#include "ui/Services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>

namespace brenzola {

namespace {

void tellEmptyFile()
{
    services::messages().error(QStringLiteral("Brenzola"), QStringLiteral("File vuoto o non trovato"));
}

Result<bool> noSuchField(const QString &fieldName)
{
    return Result<bool>::failure(QStringLiteral("Il campo %1 non esiste").arg(fieldName));
}

} // namespace

QList<qint64> pictureBlockSizes(qint64 length)
{
    QList<qint64> sizes;
    if (length <= 0)
        return sizes;
    if (const qint64 remainder = length % pictureBlockSize; remainder > 0)
        sizes.append(remainder);
    for (qint64 blocks = length / pictureBlockSize; blocks > 0; --blocks)
        sizes.append(pictureBlockSize);
    return sizes;
}

Status checkPictureFileSize(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= maxPictureFileSize)
        return {};
    return Status::failure(QStringLiteral("L'immagine %1 è troppo grande (%2 MB): si possono usare immagini fino a %3 MB.")
                               .arg(QDir::toNativeSeparators(path))
                               .arg(QLocale(QLocale::Italian).toString(double(info.size()) / (1024 * 1024), 'f', 1))
                               .arg(maxPictureFileSize / (1024 * 1024)));
}

Result<QByteArray> readPictureFile(const QString &path)
{
    const QFileInfo info(path);
    // A missing file reads as an empty one: both are "File vuoto o non trovato" to the user.
    if (!info.exists())
        return QByteArray();
    if (Status fits = checkPictureFileSize(path); !fits)
        return fits;
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        return Result<QByteArray>::failure(
            QStringLiteral("Impossibile aprire %1: %2").arg(path, info.isDir() ? QStringLiteral("è una cartella") : file.errorString()));

    QByteArray bytes;
    const qint64 length = file.size();
    bytes.reserve(length);
    for (const qint64 size : pictureBlockSizes(length)) {
        const QByteArray block = file.read(size);
        if (block.size() != size)
            return Result<QByteArray>::failure(QStringLiteral("Lettura incompleta di %1: %2").arg(path, file.errorString()));
        bytes.append(block);
    }
    return bytes;
}

Result<bool> LoadFileIntoField(QSqlRecord &record, const QString &fieldName, const QString &path)
{
    if (path.isEmpty())
        return false;
    if (!record.contains(fieldName))
        return noSuchField(fieldName);
    const Result<QByteArray> bytes = readPictureFile(path);
    if (!bytes)
        return bytes.status();
    if (bytes->isEmpty()) {
        tellEmptyFile();
        return false;
    }
    record.setValue(fieldName, *bytes);
    return true;
}

Result<bool> LoadFileIntoField(QSqlTableModel &model, int row, const QString &fieldName, const QString &path)
{
    if (path.isEmpty())
        return false;
    const int column = model.fieldIndex(fieldName);
    if (column < 0)
        return noSuchField(fieldName);
    const Result<QByteArray> bytes = readPictureFile(path);
    if (!bytes)
        return bytes.status();
    if (bytes->isEmpty()) {
        tellEmptyFile();
        return false;
    }
    if (!model.setData(model.index(row, column), *bytes)) {
        const QString reason = model.lastError().text();
        return Result<bool>::failure(reason.isEmpty() ? QStringLiteral("Impossibile salvare l'immagine nel campo %1").arg(fieldName)
                                                      : reason);
    }
    return true;
}

} // namespace brenzola
