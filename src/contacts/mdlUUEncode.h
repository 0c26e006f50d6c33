#pragma once

#include <QByteArray>
#include <QString>

namespace brenzola::mail {

// The Unix-to-Unix copy text of a file, as the mail body carries an attachment: "begin 664 "
// and the file name, one line per 45 bytes, a grave accent where a blank would be, and
// "`\nend\n" at the close; every line ends in a line feed alone. The name is the text after
// the last "\" or "/" of the path. Empty when the path is empty or names no readable file.
QByteArray UUEncode(const QString &path);

} // namespace brenzola::mail
