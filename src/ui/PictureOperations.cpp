/*
 * Reads picture files into memory and stores them in a binary field, either of a QSqlRecord or of
 * one row of a QSqlTableModel. Both LoadFileIntoField overloads take the same path: an empty path
 * ends at once, the field is looked up, readPictureFile refuses files over maxPictureFileSize
 * through checkPictureFileSize and then reads the file in the block sizes pictureBlockSizes gives.
 * An empty result is reported to the user here, while failures go back to the caller in the
 * Result.
 */
#include "ui/PictureOperations.h"

#include "core/LanguageStrings.h"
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

// Used for both an empty file and a missing one, since readPictureFile returns empty bytes for
// each.
void tellEmptyFile()
{
    services::messages().error(QStringLiteral("Brenzola"), uiText({"IMMAGINI E SCANNER", "File Vuoto"}));
}

// The field's name goes into the message's placeholder.
Result<bool> noSuchField(const QString &fieldName)
{
    return Result<bool>::failure(uiText({"IMMAGINI E SCANNER", "Campo Mancante"}).arg(fieldName));
}

} // namespace

QList<qint64> pictureBlockSizes(qint64 length)
{
    QList<qint64> sizes;
    // A zero or negative length gives no sizes, so the read loop in readPictureFile does nothing.
    if (length <= 0)
        return sizes;
    // Example: 250000 bytes gives 50000, then 100000 and 100000; 200000 gives just two blocks of
    // 100000, since a remainder of zero adds nothing.
    if (const qint64 remainder = length % pictureBlockSize; remainder > 0)
        sizes.append(remainder);
    for (qint64 blocks = length / pictureBlockSize; blocks > 0; --blocks)
        sizes.append(pictureBlockSize);
    return sizes;
}

Status checkPictureFileSize(const QString &path)
{
    const QFileInfo info(path);
    // Anything that is not a regular file passes here, whatever its size; readPictureFile deals
    // with missing files and folders itself.
    if (!info.isFile() || info.size() <= maxPictureFileSize)
        return {};
    return Status::failure(uiText({"IMMAGINI E SCANNER", "Immagine Troppo Grande"})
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
    // The folder case is tested before open, and the message carries either the folder text or the
    // file's own error string.
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        return Result<QByteArray>::failure(uiText({"IMMAGINI E SCANNER", "Apertura Fallita"})
                                               .arg(path, info.isDir() ? uiText({"IMMAGINI E SCANNER", "E Una Cartella"})
                                                                       : file.errorString()));

    QByteArray bytes;
    const qint64 length = file.size();
    bytes.reserve(length);
    for (const qint64 size : pictureBlockSizes(length)) {
        const QByteArray block = file.read(size);
        // Any block shorter than asked for ends the read with a failure, so the caller never gets
        // part of a file.
        if (block.size() != size)
            return Result<QByteArray>::failure(
                uiText({"IMMAGINI E SCANNER", "Lettura Incompleta"}).arg(path, file.errorString()));
        bytes.append(block);
    }
    return bytes;
}

Result<bool> LoadFileIntoField(QSqlRecord &record, const QString &fieldName, const QString &path)
{
    // An empty path gives false without any message.
    if (path.isEmpty())
        return false;
    // The field is checked before the file is read, so a missing field costs no read.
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
    // fieldIndex gives -1 for a name the model does not have.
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
    // When setData fails, the model's last error text is used if it has any, and otherwise a
    // generic message naming the field.
    if (!model.setData(model.index(row, column), *bytes)) {
        const QString reason = model.lastError().text();
        return Result<bool>::failure(
            reason.isEmpty() ? uiText({"IMMAGINI E SCANNER", "Salvataggio Fallito"}).arg(fieldName) : reason);
    }
    return true;
}

} // namespace brenzola
