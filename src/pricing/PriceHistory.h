#pragma once

#include "core/Money.h"
#include "core/Result.h"
#include "pricing/RepricedRows.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The price history of the items: one row of tblStoricoPrezzi for each change of an item's
// cost or base price, written in the same transaction as the change, so that a write rolled
// back leaves no history behind.
struct sqlite3;

namespace brenzola {
class Transaction;
}

namespace brenzola::history {

// What made a change, as stored in strOrigine; the windows show it through the language file.
namespace origin {
inline const QString item = QStringLiteral("Voce");
inline const QString level = QStringLiteral("Livello");
inline const QString list = QStringLiteral("Listino");
inline const QString import = QStringLiteral("Importazione");
inline const QString costChange = QStringLiteral("Variazione costi");
inline const QString reprice = QStringLiteral("Ricalcolo");
} // namespace origin

// A stored origin as the windows show it, in the language of the interface.
QString originText(const QString &stored);

// The moment a change is stored, as datData holds it: local time, "YYYY-MM-DDTHH:MM:SS",
// which sorts as it reads and compares with a bare date.
QString timestamp();

// The cost and base price of a set of items as they stand, kept in a temporary table of the
// connection inside the caller's transaction. A write of many items takes it before its
// first statement and records after its last: the history then costs two set-based
// statements, however the write itself went about it.
class PricesBefore {
public:
    static Result<PricesBefore> take(QSqlDatabase db, const ItemSelection &items);

    // Writes a history row for each kept item whose cost or base price differs now, and
    // drops the kept values. Items deleted meanwhile, or added since, get nothing.
    Status record(const QString &origin);

private:
    explicit PricesBefore(QSqlDatabase db)
        : m_db(std::move(db))
    {
    }
    QSqlDatabase m_db;
};

// The history of one repricing of many items. On SQLite and PostgreSQL the repricing gathers
// the changes it makes as it writes them (changes() is where) and record() writes their rows
// in one pass; on another engine the prices are kept before (PricesBefore) and compared after.
class Recorder {
public:
    static Result<Recorder> start(QSqlDatabase db, const ItemSelection &items);

    // Where the repricing adds the changes it makes; nothing when the prices were kept.
    std::vector<PriceChange> *changes() { return m_kept ? nullptr : &m_changes; }

    Status record(const QString &origin);

private:
    Status recordOnServer(const QString &origin);

    explicit Recorder(QSqlDatabase db)
        : m_db(std::move(db))
    {
    }
    QSqlDatabase m_db;
    sqlite3 *m_handle = nullptr;          // SQLite's own, when the changes are gathered
    std::optional<PricesBefore> m_kept;
    std::vector<PriceChange> m_changes;
};

// One item's change, as the write that made it knows it: a write that priced one item itself.
Status recordChange(QSqlDatabase db, const PriceChange &change, const QString &origin);

// The items of one list, as a selection for PricesBefore.
ItemSelection itemsOfList(qint64 listId);

// Saves the item dialog's row as rows::update does, with its history row when the save
// changed the cost or the base price, all in one transaction.
// `first`, when given, runs at the start of that transaction: a check that refuses the save
// fails it whole.
Status updateItem(QSqlDatabase db, const QSqlRecord &asRead, const QSqlRecord &row,
                  const std::function<Status(Transaction &transaction)> &first = {});

struct Entry {
    QString date;   // as stored
    QString user;
    Money costBefore;
    Money cost;
    Money priceBefore;
    Money price;
    QString origin; // as stored, one of origin::…
};

// An item's history, newest first.
Result<QList<Entry>> ofItem(QSqlDatabase db, qint64 itemId);

} // namespace brenzola::history
