/*
 * Turns a parsed Request into catalogue::Options, writes that web catalogue on the database the
 * preferences name, and prints the catalogue folder with native separators. The options are filled
 * before onDatabase opens the connection, so the lambda only writes, checks the result and
 * remembers the folder.
 */
#include "app/CatalogueCommand.h"

#include "core/LanguageStrings.h"
#include "web/CatalogueWriter.h"

#include <QDir>
#include <QTextStream>

namespace brenzola::cli {

int writeCatalogue(const Request &request)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    catalogue::Options options;
    // An empty or unknown theme name falls back to Classic; parse already refuses unknown names
    // given with --theme.
    options.theme = catalogue::themeNamed(request.theme).value_or(catalogue::Theme::Classic);
    options.listId = request.listId;
    options.destination = request.catalogueFolder;
    options.header = request.header;
    options.upperText = request.upperText;
    options.footer = request.footer;
    options.backgroundPicture = request.backgroundPicture;
    options.background = QColor(request.backgroundColor);
    options.text = QColor(request.textColor);
    options.withLogo = request.withLogo;
    options.withListHeader = request.withListHeader;

    return onDatabase(QStringLiteral("brenzola-catalogue"), [&](QSqlDatabase db, const Preferences &) {
        const Result<catalogue::Written> written = catalogue::write(db, options);
        if (!written) {
            err << written.error() << '\n';
            return 1;
        }
        // A write can succeed yet find no list with that id; this still exits 1, and the folder is
        // not remembered.
        if (!written->listFound) {
            err << uiText({"COMANDI WEB E POSTA", "Listino Inesistente"}).arg(request.listId) << '\n';
            return 1;
        }
        catalogue::rememberFolder(written->folder);
        out << QDir::toNativeSeparators(written->folder) << '\n';
        return 0;
    });
}

} // namespace brenzola::cli
