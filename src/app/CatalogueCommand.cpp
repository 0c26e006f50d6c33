#include "app/CatalogueCommand.h"

#include "core/Database.h"
#include "core/Settings.h"
#include "web/CatalogueWriter.h"

#include <QDir>
#include <QTextStream>

namespace brenzola::cli {

int writeCatalogue(const Request &request)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto store = settings::openStore();
    const Preferences prefs = readPreferences(*store);
    if (!prefs.connection) {
        err << prefs.connection.error() << '\n';
        return 1;
    }
    catalogue::Options options;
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

    const QString connectionName = QStringLiteral("brenzola-catalogue");
    int code = 0;
    {
        Result<QSqlDatabase> db = database::open(prefs.connection.value(), connectionName);
        if (!db) {
            err << db.error() << '\n';
            return 1;
        }
        const Result<catalogue::Written> written = catalogue::write(db.value(), options);
        if (!written) {
            err << written.error() << '\n';
            code = 1;
        } else if (!written->listFound) {
            err << QStringLiteral("Il listino %1 non esiste.").arg(request.listId) << '\n';
            code = 1;
        } else {
            catalogue::rememberFolder(written->folder);
            out << QDir::toNativeSeparators(written->folder) << '\n';
        }
    }
    database::close(connectionName);
    return code;
}

} // namespace brenzola::cli
