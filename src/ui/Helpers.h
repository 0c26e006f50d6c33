#pragma once

#include <QColor>
#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace brenzola {

// Small rules several windows share. None of them shows anything itself: opening a link and
// choosing a folder go through the installed services (ui/Services.h).

// Two decimals with Italian separators, "." grouping and a leading minus: 1234.5 →
// "1.234,50". A text is read by the field rule (empty or unreadable counts as 0), a number
// goes through round4, a null value counts as 0. A number outside the range of Money throws
// std::overflow_error, as round4 does.
QString FormatAmount(const QVariant &value);

// "#RRGGBB" in upper-case hexadecimal; the alpha channel plays no part.
QString ColorToHtml(const QColor &color);
// The same for a colour kept as a platform integer 0x00BBGGRR; bits above the 24 colour
// bits (such as the flag of a system colour) are ignored.
QString ColorToHtml(quint32 platformColor);

// The part after the last "\" or "/": the whole path when it has neither, empty when the
// path is empty or ends in a separator.
QString LastPathPart(const QString &path);

// A remote (FTP) path up to and including its last "/": "/www/listino" → "/www/",
// "/www" → "/", "/www/" unchanged, empty when there is no "/".
QString UpToLastSlash(const QString &remotePath);

// A window's help page below the program folder, in the language of the texts when the
// program has the page in it. Help number 1 stands for the index.
QString helpPagePath(const QString &programFolder, int helpNumber, bool indexFlag = false);
// Shows that page in the program's own help window (the help service), not through the
// desktop: the help is there whether or not a browser is installed.
void OpenHelpPage(const QString &programFolder, int helpNumber, bool indexFlag = false);

// Hands a document, a web address or a "mailto:" link to the desktop. An empty target does
// nothing; "mailto:" alone is not empty and still opens the mail program.
void ShellOpen(const QString &target);

// The folder picker with the given title: the chosen folder's absolute path, or an empty text
// when the user cancels or what comes back is not an existing folder.
QString BrowseForFolder(const QString &title);

} // namespace brenzola
