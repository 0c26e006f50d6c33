#pragma once

#include "core/Result.h"

#include <QString>

namespace brenzola {

// The one description through which every window reaches the database, built once at
// start-up from the "Database" setting and the database password setting. A file path means
// an SQLite file; "postgresql://user@host:port/dbname" means a PostgreSQL server.
struct ConnectionDescription {
    enum class Engine { SQLite, PostgreSQL };

    Engine engine = Engine::SQLite;
    QString filePath;          // SQLite
    QString host;              // PostgreSQL
    int port = 5432;
    QString userName;
    QString databaseName;
    QString password;          // the server's login password; an SQLite file has none

    static Result<ConnectionDescription> fromSetting(const QString &databaseSetting, const QString &password);

    bool isPostgreSql() const { return engine == Engine::PostgreSQL; }
    // What an error message names: the file path, or the server address without the password.
    QString displayName() const;
    QString driverName() const;
};

} // namespace brenzola
