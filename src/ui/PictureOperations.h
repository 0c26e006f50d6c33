#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class QSqlRecord;
class QSqlTableModel;

namespace brenzola {

// Copying a picture file into a binary column (oleLogo, oleImmagine) of the row being edited.
//
// The result says whether the field received the file:
//   - true: the field now holds exactly the file's bytes;
//   - false: nothing was stored, and the user has been told where there was something to tell:
//     an empty path says nothing, an empty or missing file shows "File vuoto o non trovato";
//   - a failure: the file is there but cannot be read (no permission, a folder, a read that
//     stops short), or the field does not exist; the caller shows the message.
Result<bool> LoadFileIntoField(QSqlRecord &record, const QString &fieldName, const QString &path);

// The same for one row of a table model, as the property dialogs edit it; the value goes in
// through setData, so it is saved or reverted with the rest of the row.
Result<bool> LoadFileIntoField(QSqlTableModel &model, int row, const QString &fieldName, const QString &path);

// The file's bytes, read the way they are stored: first the remainder of the length over
// 100000 bytes, then whole blocks of 100000 bytes. Empty, without a message, for an empty or
// missing file.
Result<QByteArray> readPictureFile(const QString &path);

// The sizes of those reads for a file of the given length, in order.
QList<qint64> pictureBlockSizes(qint64 length);

inline constexpr qint64 pictureBlockSize = 100000;

// The largest picture file the program reads: a picture is kept whole in its row and in
// memory, and no catalogue or printed list needs more.
inline constexpr qint64 maxPictureFileSize = 20 * 1024 * 1024;

// Refuses a file over maxPictureFileSize, before any of it is read, with a message for the
// user; a missing file passes (it reads as empty).
Status checkPictureFileSize(const QString &path);

} // namespace brenzola
