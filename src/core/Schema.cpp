#include "core/Schema.h"
#include "core/Database.h"

#include "core/LanguageStrings.h"
#include "core/Result.h"
#include "core/Transaction.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <vector>

namespace brenzola::schema {

namespace {

using T = ColumnType;

// How the prices below a list or a level end (pricing/Rounding.h); added by version 2, last
// in its tables as an upgrade adds it.
#define BRENZOLA_ROUNDING_COLUMN {"strArrotondamento", T::Choice, 4}

// Label and visibility columns of a list, in the order of the list dialog.
#define BRENZOLA_LIST_COLUMNS(ID_TYPE)                                                              \
    {"IDListino", ID_TYPE}, {"strTitolo", T::Text, 50}, {"strIntestazione", T::Text, 255},          \
    {"strLogo", T::Text, 255}, {"oleLogo", T::Blob}, {"datData", T::Date},                          \
    {"curRicarico", T::Money}, {"curSconto", T::Money}, {"IDValutaBase", T::Reference},             \
    {"IDValuta2", T::Reference}, {"bolAperto", T::Bool},                                            \
    {"strCodice", T::Text, 20}, {"strDescrizione", T::Text, 20}, {"strUnitàDiMisura", T::Text, 20}, \
    {"strCosto", T::Text, 20}, {"strAliquotaIVA", T::Text, 20}, {"strRicarico", T::Text, 20},       \
    {"strSconto", T::Text, 20}, {"strValutaBase", T::Text, 20}, {"strValuta2", T::Text, 20},        \
    {"strAnnotazioni", T::Text, 20}, {"strImmagine", T::Text, 20},                                  \
    {"bolCodice", T::Bool}, {"bolDescrizione", T::Bool}, {"bolUnitàDiMisura", T::Bool},             \
    {"bolCosto", T::Bool}, {"bolAliquotaIVA", T::Bool}, {"bolRicarico", T::Bool},                   \
    {"bolSconto", T::Bool}, {"bolValutaBase", T::Bool}, {"bolValuta2", T::Bool},                    \
    {"bolAnnotazioni", T::Bool}, {"bolImmagine", T::Bool}, BRENZOLA_ROUNDING_COLUMN

#define BRENZOLA_LEVEL_COLUMNS(ID_TYPE)                                                    \
    {"IDLivello", ID_TYPE}, {"IDLivelloSuperiore", T::Reference}, {"IDListino", T::Reference}, \
    {"strDescrizione", T::Text, 50}, {"curRicarico", T::Money}, {"curSconto", T::Money},   \
    {"strAnnotazioni", T::Text, 255}, BRENZOLA_ROUNDING_COLUMN

#define BRENZOLA_ITEM_COLUMNS(ID_TYPE)                                                            \
    {"IDVoceListino", ID_TYPE}, {"IDLivello", T::Reference}, {"strCodice", T::Text, 16},          \
    {"strUnitàDiMisura", T::Text, 3}, {"strDescrizione", T::Text, 100}, {"curCosto", T::Money},   \
    {"curAliquotaIVA", T::Money}, {"curRicaricoPercentuale", T::Money},                           \
    {"curRicaricoImporto", T::Money}, {"curScontoPercentuale", T::Money},                         \
    {"curScontoImporto", T::Money}, {"curPrezzoValutaBase", T::Money},                            \
    {"curPrezzoValuta2", T::Money}, {"strAnnotazioni", T::Text, 255},                             \
    {"strImmagine", T::Text, 255}, {"oleImmagine", T::Blob}

const ColumnDef listini[] = {BRENZOLA_LIST_COLUMNS(T::FreeId)};
const ColumnDef undoListini[] = {BRENZOLA_LIST_COLUMNS(T::CopyId)};
const ColumnDef livelli[] = {BRENZOLA_LEVEL_COLUMNS(T::FreeId)};
const ColumnDef undoLivelli[] = {BRENZOLA_LEVEL_COLUMNS(T::CopyId)};
const ColumnDef voci[] = {BRENZOLA_ITEM_COLUMNS(T::FreeId)};
const ColumnDef undoVoci[] = {BRENZOLA_ITEM_COLUMNS(T::CopyId)};

#undef BRENZOLA_LIST_COLUMNS
#undef BRENZOLA_LEVEL_COLUMNS
#undef BRENZOLA_ITEM_COLUMNS

const ColumnDef valute[] = {
    {"IDValuta", T::Counter}, {"strDenominazione", T::Text, 30}, {"curCambio", T::Money},
    {"datData", T::Date}, {"strNote", T::Text, 255},
};

const ColumnDef copia[] = {
    {"IDListino", T::Reference}, {"IDLivello", T::Reference}, {"IDVoceListino", T::Reference},
    {"IDLivelloSuperiore", T::Reference}, {"IDRecord", T::Reference},
};

const ColumnDef utenti[] = {
    {"IDUtente", T::Counter}, {"strDenominazione", T::Text, 50}, {"strIndirizzo", T::Text, 50},
    {"strCap", T::Text, 5}, {"strCittà", T::Text, 50}, {"strProvincia", T::Text, 2},
    {"strStato", T::Text, 50}, {"strTelefono", T::Text, 50}, {"strFax", T::Text, 50},
    {"strEmail", T::Text, 255}, {"strUsername", T::Text, 20},
    // Holds the Argon2id hash of the password, never the password itself.
    {"strPassword", T::Text},
    {"bolAccesso", T::Bool}, {"bolLettura", T::Bool}, {"bolScrittura", T::Bool}, {"bolStampa", T::Bool},
    {"bolImpostazioni", T::Bool}, {"bolRubrica", T::Bool}, {"bolAdmin", T::Bool},
};

const ColumnDef rubrica[] = {
    {"IDRubrica", T::Counter}, {"strDenominazione", T::Text, 50}, {"strIndirizzo", T::Text, 50},
    {"strCap", T::Text, 5}, {"strCittà", T::Text, 50}, {"strProvincia", T::Text, 2},
    {"strStato", T::Text, 50}, {"strTelefono", T::Text, 50}, {"strFax", T::Text, 50},
    {"strEmail", T::Text, 255}, {"strSitoWeb", T::Text, 255},
};

const ColumnDef agenda[] = {
    {"IDAgendaInternet", T::Counter}, {"strTitolo", T::Text, 50}, {"strCategoria", T::Text, 50},
    {"strSitoWeb", T::Text, 255}, {"strEmail", T::Text, 255}, {"strNote", T::Text, 255},
};

const ColumnDef mail[] = {
    {"IDMail", T::FreeId}, {"strDa", T::Text, 50}, {"strOggetto", T::Text, 100},
    {"strCorpo", T::Text}, {"strAllegato", T::Text, 255},
};

const ColumnDef mailTo[] = {
    {"IDMail", T::Reference}, {"IDRubrica", T::Reference}, {"strTipo", T::Text, 2},
};

const ColumnDef anagrafica[] = {
    {"strDenominazione", T::Text, 50}, {"strIndirizzo", T::Text, 50}, {"strCap", T::Text, 5},
    {"strCittà", T::Text, 50}, {"strProvincia", T::Text, 2}, {"strStato", T::Text, 50},
    {"strTelefono", T::Text, 50}, {"strFax", T::Text, 50}, {"strEmail", T::Text, 255},
    {"strSitoWeb", T::Text, 255}, {"strPartitaIVA", T::Text, 14}, {"strCodiceFiscale", T::Text, 16},
};

// One row per change of an item's cost or base price: when, by whom, from what to what, and
// which work made it. Added by version 3; the undo table keeps the rows of deleted items until
// an undo brings them back under their items' new identifiers.
#define BRENZOLA_HISTORY_COLUMNS(ID_TYPE)                                                         \
    {"IDStorico", ID_TYPE}, {"IDVoceListino", T::Reference}, {"datData", T::Text, 19},           \
    {"strUtente", T::Text, 50}, {"curCostoPrima", T::Money}, {"curCosto", T::Money},             \
    {"curPrezzoPrima", T::Money}, {"curPrezzo", T::Money}, {"strOrigine", T::Text, 30}

const ColumnDef storico[] = {BRENZOLA_HISTORY_COLUMNS(T::Counter)};
const ColumnDef undoStorico[] = {BRENZOLA_HISTORY_COLUMNS(T::CopyId)};

#undef BRENZOLA_HISTORY_COLUMNS

const TableDef allTables[] = {
    {"tblValute", valute},
    {"tblListini", listini},
    {"tblLivelli", livelli},
    {"tblVociListini", voci},
    {"tblCopia", copia},
    {"tblUndoListini", undoListini},
    {"tblUndoLivelli", undoLivelli},
    {"tblUndoVociListini", undoVoci},
    {"tblUtenti", utenti},
    {"tblRubrica", rubrica},
    {"tblAgendaInternet", agenda},
    {"tblMail", mail},
    {"tblMailTo", mailTo},
    {"tblAnagraficaDitta", anagrafica},
    {"tblStoricoPrezzi", storico},
    {"tblUndoStoricoPrezzi", undoStorico},
};

// The tables version 3 added, created by its upgrade step.
const std::string_view version3Tables[] = {"tblStoricoPrezzi", "tblUndoStoricoPrezzi"};

const FreeIdTable allFreeIdTables[] = {
    {"tblListini", "IDListino"},
    {"tblLivelli", "IDLivello"},
    {"tblVociListini", "IDVoceListino"},
    {"tblMail", "IDMail"},
};

struct IndexDef {
    std::string_view name;
    std::string_view table;
    std::string_view column;
    std::string_view thenColumn = {};
};

// The loader reads a list by its levels and the levels by their items; recipients by message.
const IndexDef allIndexes[] = {
    {"idxLivelliListino", "tblLivelli", "IDListino"},
    {"idxLivelliSuperiore", "tblLivelli", "IDLivelloSuperiore"},
    {"idxVociLivello", "tblVociListini", "IDLivello"},
    {"idxMailToMail", "tblMailTo", "IDMail"},
};

// An item's history is read by item, and so are the price changes of a list. By the item
// alone: the few rows of one item sort at once, and a hand-down of a whole list adds an
// entry for each item, which the date made nearly three times as wide.
const IndexDef version3Indexes[] = {
    {"idxStoricoPrezziVoce", "tblStoricoPrezzi", "IDVoceListino"},
    {"idxUndoStoricoPrezziVoce", "tblUndoStoricoPrezzi", "IDVoceListino"},
};

bool isPostgres(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

QString columnType(const ColumnDef &column, bool postgres)
{
    switch (column.type) {
    case T::FreeId:
        return postgres ? QStringLiteral("integer PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY NOT NULL");
    case T::Counter:
        return postgres ? QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                        : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case T::CopyId:
    case T::Reference:
        return postgres ? QStringLiteral("integer NOT NULL DEFAULT 0") : QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    case T::Text:
        return postgres ? QStringLiteral("text") : QStringLiteral("TEXT");
    case T::Choice:
        return postgres ? QStringLiteral("text NOT NULL DEFAULT ''") : QStringLiteral("TEXT NOT NULL DEFAULT ''");
    case T::Money:
        return postgres ? QStringLiteral("bigint NOT NULL DEFAULT 0") : QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    case T::Bool:
        return postgres ? QStringLiteral("boolean NOT NULL DEFAULT false") : QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    case T::Date:
        return postgres ? QStringLiteral("date") : QStringLiteral("TEXT");
    case T::Blob:
        return postgres ? QStringLiteral("bytea") : QStringLiteral("BLOB");
    }
    Q_UNREACHABLE();
}

QString createTableSql(const TableDef &table, bool postgres)
{
    QStringList columns;
    for (const ColumnDef &column : table.columns)
        columns.append(quoted(column.name) + u' ' + columnType(column, postgres));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table.name), columns.join(QStringLiteral(", ")));
}

// The smallest free identifier of a table is the smallest "gap start": a positive number not
// in use whose predecessor is in use (or which is 1). These triggers keep the set of gap
// starts up to date on every insert, delete and change of identifier, whoever writes the
// row, so that GetFreeID is one indexed lookup however many rows the table holds.
// The statements stay right whether a trigger sees the table row by row (SQLite) or after
// the whole statement (PostgreSQL).
QStringList freeIdMaintenance(const FreeIdTable &t, bool postgres, bool forDelete)
{
    const QString table = quoted(t.table);
    const QString id = quoted(t.idColumn);
    const QString store = quoted(freeIdStore);
    const QString tableName = name(t.table);
    const QString insertInto = postgres ? QStringLiteral("INSERT INTO") : QStringLiteral("INSERT OR IGNORE INTO");
    const QString onConflict = postgres ? QStringLiteral(" ON CONFLICT DO NOTHING") : QString();
    const QString row = forDelete ? QStringLiteral("OLD") : QStringLiteral("NEW");
    const QString x = row + u'.' + id;

    if (forDelete) {
        const QString gone = QStringLiteral("%1 >= 1 AND NOT EXISTS (SELECT 1 FROM %2 WHERE %3 = %1)").arg(x, table, id);
        return {
            QStringLiteral("%1 %2 (\"strTabella\", \"IDLibero\") SELECT '%3', %4 WHERE %5 AND "
                           "(%4 = 1 OR EXISTS (SELECT 1 FROM %6 WHERE %7 = %4 - 1))%8")
                .arg(insertInto, store, tableName, x, gone, table, id, onConflict),
            QStringLiteral("DELETE FROM %1 WHERE \"strTabella\" = '%2' AND \"IDLibero\" = %3 + 1 AND %4")
                .arg(store, tableName, x, gone),
        };
    }
    return {
        QStringLiteral("DELETE FROM %1 WHERE \"strTabella\" = '%2' AND \"IDLibero\" = %3").arg(store, tableName, x),
        QStringLiteral("%1 %2 (\"strTabella\", \"IDLibero\") SELECT '%3', %4 + 1 WHERE %4 >= 1 AND "
                       "NOT EXISTS (SELECT 1 FROM %5 WHERE %6 = %4 + 1)%7")
            .arg(insertInto, store, tableName, x, table, id, onConflict),
    };
}

QStringList freeIdTriggerSql(const FreeIdTable &t, bool postgres)
{
    const QString table = quoted(t.table);
    const QString suffix = name(t.table);
    const QStringList onDelete = freeIdMaintenance(t, postgres, true);
    const QStringList onInsert = freeIdMaintenance(t, postgres, false);
    if (postgres) {
        const QString function = quoted(QStringLiteral("fnIdentificatoriLiberi_%1").arg(suffix).toStdString());
        const QString body = QStringLiteral(
                                 "CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $body$\n"
                                 "BEGIN\n"
                                 "  IF TG_OP IN ('DELETE', 'UPDATE') THEN\n    %2;\n    %3;\n  END IF;\n"
                                 "  IF TG_OP IN ('INSERT', 'UPDATE') THEN\n    %4;\n    %5;\n  END IF;\n"
                                 "  RETURN NULL;\n"
                                 "END\n$body$")
                                 .arg(function, onDelete[0], onDelete[1], onInsert[0], onInsert[1]);
        return {
            body,
            QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR DELETE OR UPDATE OF %2 ON %3 "
                           "FOR EACH ROW EXECUTE FUNCTION %4()")
                .arg(quoted(QStringLiteral("trgIdentificatoriLiberi_%1").arg(suffix).toStdString()),
                     quoted(t.idColumn), table, function),
        };
    }
    const auto trigger = [&](const QString &kind, const QString &event, const QStringList &statements) {
        return QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 BEGIN %4; END")
            .arg(quoted(QStringLiteral("trgIdentificatoriLiberi_%1_%2").arg(suffix, kind).toStdString()), event,
                 table, statements.join(QStringLiteral("; ")));
    };
    return {
        trigger(QStringLiteral("ins"), QStringLiteral("INSERT"), onInsert),
        trigger(QStringLiteral("del"), QStringLiteral("DELETE"), onDelete),
        trigger(QStringLiteral("upd"), QStringLiteral("UPDATE OF %1").arg(quoted(t.idColumn)), onDelete + onInsert),
    };
}

Status exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        return Status::failure(uiText({"MESSAGGI DEL DATABASE", "Creazione Fallita"}).arg(database::errorText(query)));
    return {};
}

Status createIndex(QSqlDatabase &db, const IndexDef &index)
{
    QString columns = quoted(index.column);
    if (!index.thenColumn.empty())
        columns += QStringLiteral(", ") + quoted(index.thenColumn);
    return exec(db, QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(quoted(index.name), quoted(index.table), columns));
}

bool addedByVersion3(std::string_view table)
{
    return std::find(std::begin(version3Tables), std::end(version3Tables), table) != std::end(version3Tables);
}

// Version 1 as it was: the tables of later versions come with their own steps.
Status createVersion1(QSqlDatabase &db)
{
    const bool postgres = isPostgres(db);
    for (const TableDef &table : allTables) {
        if (addedByVersion3(table.name))
            continue;
        if (Status s = exec(db, createTableSql(table, postgres)); !s)
            return s;
    }
    for (const IndexDef &index : allIndexes) {
        if (Status s = createIndex(db, index); !s)
            return s;
    }
    const QString store = QStringLiteral("CREATE TABLE %1 (\"strTabella\" %2 NOT NULL, \"IDLibero\" %3 NOT NULL, "
                                         "PRIMARY KEY (\"strTabella\", \"IDLibero\"))")
                              .arg(quoted(freeIdStore), postgres ? QStringLiteral("text") : QStringLiteral("TEXT"),
                                   postgres ? QStringLiteral("integer") : QStringLiteral("INTEGER"));
    if (Status s = exec(db, store); !s)
        return s;
    for (const FreeIdTable &t : allFreeIdTables) {
        for (const QString &sql : freeIdTriggerSql(t, postgres)) {
            if (Status s = exec(db, sql); !s)
                return s;
        }
        // A new table is empty: its first free identifier is 1.
        if (Status s = exec(db, QStringLiteral("INSERT INTO %1 (\"strTabella\", \"IDLibero\") VALUES ('%2', 1)")
                                    .arg(quoted(freeIdStore), name(t.table)));
            !s)
            return s;
    }
    return ensureCompanyRow(db);
}

// Version 2: the rounding rule of lists and levels, in their undo tables too.
Status upgradeToVersion2(QSqlDatabase &db)
{
    const bool postgres = isPostgres(db);
    const ColumnDef rounding BRENZOLA_ROUNDING_COLUMN;
    for (const char *table : {"tblListini", "tblUndoListini", "tblLivelli", "tblUndoLivelli"}) {
        if (Status s = exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                    .arg(quoted(table), quoted(rounding.name), columnType(rounding, postgres)));
            !s)
            return s;
    }
    return {};
}

// Version 3: the price history of the items, and its undo table. A table already there (a
// database a later step was tried on by hand) is left as it is.
Status upgradeToVersion3(QSqlDatabase &db)
{
    const bool postgres = isPostgres(db);
    const QStringList present = db.tables();
    for (const std::string_view tableName : version3Tables) {
        if (present.contains(name(tableName)))
            continue;
        if (Status s = exec(db, createTableSql(*table(tableName), postgres)); !s)
            return s;
        for (const IndexDef &index : version3Indexes) {
            if (index.table == tableName) {
                if (Status s = createIndex(db, index); !s)
                    return s;
            }
        }
    }
    return {};
}

// Version 4: the history's index by item alone; version 3 had the date in it too.
Status upgradeToVersion4(QSqlDatabase &db)
{
    const IndexDef &index = version3Indexes[0];
    if (Status s = exec(db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(quoted(index.name))); !s)
        return s;
    return createIndex(db, index);
}

} // namespace

std::span<const TableDef> tables()
{
    return allTables;
}

const TableDef *table(std::string_view name)
{
    for (const TableDef &t : allTables) {
        if (t.name == name)
            return &t;
    }
    return nullptr;
}

std::span<const FreeIdTable> freeIdTables()
{
    return allFreeIdTables;
}

QString name(std::string_view n)
{
    return QString::fromUtf8(n.data(), qsizetype(n.size()));
}

QString quoted(std::string_view n)
{
    return u'"' + name(n) + u'"';
}

int storedVersion(QSqlDatabase &db)
{
    if (!db.tables().contains(name(versionTable)))
        return 0;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT MAX(\"intVersione\") FROM %1").arg(quoted(versionTable))) || !query.next())
        return 0;
    return query.value(0).toInt();
}

Status ensureCompanyRow(QSqlDatabase &db)
{
    return exec(db, QStringLiteral("INSERT INTO %1 (%2) SELECT '' WHERE NOT EXISTS (SELECT 1 FROM %1)")
                        .arg(quoted("tblAnagraficaDitta"), quoted("strDenominazione")));
}

Status ensure(QSqlDatabase &db)
{
    // A database already of this version is not written to at all: one on a read-only file
    // opens for reading, and each write then says why it cannot be made.
    if (storedVersion(db) == currentVersion)
        return {};
    Transaction transaction(db);
    if (!transaction.isActive())
        return Status::failure(transaction.error());
    if (isPostgres(db)) {
        // Two programs starting at once on a new server database must not both create it.
        QSqlQuery lock(db);
        if (!lock.exec(QStringLiteral("SELECT pg_advisory_xact_lock(4812, 0)")))
            return Status::failure(database::errorText(lock));
    }
    const int version = storedVersion(db);
    if (version == currentVersion)
        return {};
    if (version > currentVersion) {
        return Status::failure(uiText({"MESSAGGI DEL DATABASE", "Versione Piu Recente"})
                                   .arg(version)
                                   .arg(currentVersion));
    }
    if (version == 0) {
        if (Status s = createVersion1(db); !s)
            return s;
        const QString sql = QStringLiteral("CREATE TABLE %1 (\"intVersione\" %2 NOT NULL)")
                                .arg(quoted(versionTable), isPostgres(db) ? QStringLiteral("integer") : QStringLiteral("INTEGER"));
        if (Status s = exec(db, sql); !s)
            return s;
        if (Status s = exec(db, QStringLiteral("INSERT INTO %1 (\"intVersione\") VALUES (0)").arg(quoted(versionTable))); !s)
            return s;
    }
    // Upgrades from older schema versions, one step per version; a new database already has
    // the tables of this one.
    if (version == 1) {
        if (Status s = upgradeToVersion2(db); !s)
            return s;
    }
    if (version <= 2) {
        if (Status s = upgradeToVersion3(db); !s)
            return s;
    }
    if (version == 3) {
        if (Status s = upgradeToVersion4(db); !s)
            return s;
    }
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE %1 SET \"intVersione\" = ?").arg(quoted(versionTable)));
    update.addBindValue(currentVersion);
    if (!update.exec())
        return Status::failure(database::errorText(update));
    return transaction.commit();
}

} // namespace brenzola::schema
