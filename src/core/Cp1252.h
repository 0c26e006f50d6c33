#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The single-byte Windows-1252 code page: the encoding of the language files and the
// alphabet whose letter case the keystroke filter folds.
namespace brenzola::cp1252 {

QString decode(const QByteArray &bytes);
// Characters outside the code page become "?", as the platform's conversion did.
QByteArray encode(const QString &text);

bool isRepresentable(QChar c);

// Letter case as the code page knows it: a letter whose other case is not in the code page
// keeps its case ("µ", "ß"); anything that is not a letter comes back unchanged.
QChar toUpper(QChar c);
QChar toLower(QChar c);

} // namespace brenzola::cp1252
