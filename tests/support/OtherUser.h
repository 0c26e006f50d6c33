#pragma once

// A second person at work on the same database: a connection of its own, which writes
// between a window's read and its write, the way another user's program does.

#include "core/Database.h"
#include "support/SqlFixture.h"
#include "support/TestDatabase.h"
#include "ui/Services.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace brenzola::test {

class OtherUser {
public:
    explicit OtherUser(const TestDatabase &database)
        : m_db(database.open(QStringLiteral("other user")))
    {
    }
    ~OtherUser()
    {
        m_db = QSqlDatabase();
        database::close(QStringLiteral("other user"));
    }
    OtherUser(const OtherUser &) = delete;
    OtherUser &operator=(const OtherUser &) = delete;

    bool isOpen() const { return m_db.isOpen(); }
    bool exec(const QString &sql, const QVariantList &values = {}) { return test::exec(m_db, sql, values); }

private:
    QSqlDatabase m_db;
};

// What the user reads when a row changed under the window: the text, with the error icon.
inline const QString changedElsewhereText = QStringLiteral("Il record è stato modificato o eliminato da un altro utente.");

inline bool toldChangedElsewhere(const QList<Message> &shown)
{
    return !shown.isEmpty() && shown.last().text == changedElsewhereText && shown.last().icon == MessageIcon::Error;
}

} // namespace brenzola::test
