#pragma once

#include <QByteArray>
#include <QString>

namespace brenzola::mail {

// The Unix-to-Unix copy text of a file, as the mail body carries an attachment: "begin 664 "
// and the file name, a line for every 45 bytes (the last one for what is left), a grave accent
// where a blank would be, and "`\nend\n" at the close; every line ends in a line feed alone.
// The name is the text after the last "\" or "/" of the path, each control character in it
// "_", and "_" when nothing but blanks is left. Empty when the path is empty or names no
// readable file.
QByteArray UUEncode(const QString &path);

} // namespace brenzola::mail
