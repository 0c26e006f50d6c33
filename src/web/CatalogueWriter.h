#pragma once

#include "core/Result.h"

#include <QColor>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// Turns one price list into a folder of static HTML pages: an index page, a page per item
// and copies of the pictures, named and laid out line for line as the catalogue always was.
// The pages are Windows-1252 text with CR LF line ends; what the database and the wizard hold
// is written as it stands, HTML included.
namespace brenzola::catalogue {

// How the pages look: the classic pages as they always were, or one modern page (ModernCatalogue.h).
enum class Theme { Classic, Modern };

// A theme by its name on the command line, "classico" or "moderno"; nothing for another.
std::optional<Theme> themeNamed(const QString &name);

struct Options {
    qint64 listId = 0;
    QString destination;        // the folder under which the catalogue's folder is made
    QString header;             // the title of every page
    QString upperText;          // the paragraph at the top of the index page
    QString footer;             // the last paragraph of every page
    QString backgroundPicture;  // a picture file, or empty
    QColor background = Qt::white;
    QColor text = Qt::black;
    bool withLogo = false;
    bool withListHeader = false;
    Theme theme = Theme::Classic;
};

struct Written {
    bool listFound = false;
    QString title;              // the list's title as stored
    QString folder;             // the catalogue's folder, when the list was found
    int pages = 0;              // pages written, the index page included
};

// The hidden file in a catalogue's folder that lists the files the catalogue wrote there.
// The next run deletes those of them it does not write again, and nothing else: a file or
// folder the user keeps beside the pages stays, and a link is never followed out of the folder.
inline constexpr QLatin1StringView ownFilesName{".brenzola-catalogo"};

// Writes the catalogue in the options' theme. A list that does not exist writes nothing; a list without levels
// leaves its folder made and emptied of the catalogue's own files. A folder that cannot be
// made, an old file that cannot be deleted, a picture that cannot be copied or a page that
// cannot be written stops the writing with an error that names the path; what was written
// before stays, and is listed for the next run to replace.
Result<Written> write(QSqlDatabase db, const Options &options);

// The catalogue folder's name for a list title: the title itself, unless it could lead out
// of the destination folder or is no name at all ("/", "\", control characters and a whole
// "." or ".." become "_"; an empty title too).
QString folderName(const QString &title);

// The catalogue's folder for a list title under the destination folder: folderName(title)
// inside it, always, whatever the name looks like (one that starts with ":" is a folder like
// any other, not one of Qt's resources).
QString folderPath(const QString &destination, const QString &title);

// The catalogue folder written last, kept in the settings for the web browser's home page.
void rememberFolder(const QString &folder);
QString lastFolder();

// A page's text as its bytes: Windows-1252, and a numeric character reference ("&#8364;")
// for a character the code page cannot hold, so that nothing is lost.
QByteArray pageBytes(const QString &text);

} // namespace brenzola::catalogue
