#pragma once

// One of several people working on the same price lists at once, as a separate process with
// its own connection: a random mix of what the tree, the property dialogs, the cost change
// and the supplier import do, each through the same core function its window calls. What
// each operation gave is counted; anything but a refusal because another user changed the
// data first is kept as an error.

#include "core/Money.h"
#include "core/Result.h"
#include "pricelist/UndoStore.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QRandomGenerator64>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>

namespace brenzola::supplier {
struct Table;
}

namespace brenzola::soak {

// What every worker is told about the database it shares with the others.
struct Setup {
    qint64 currencyId = 0;          // the second currency of every list
    QList<qint64> importLists;      // lists a supplier's files go into; only imports add their codes
    QList<qint64> importLevels;     // the levels of those lists that the files are imported into
    QStringList supplierFiles;      // overlapping files: several codes are in more than one

    QStringList toArguments() const;
    static Setup fromArguments(const QStringList &arguments);
};

enum class Operation {
    NewList,
    NewLevel,
    NewItem,
    SaveItem,
    Paste,
    Delete,
    Undo,
    ChangeCosts,
    HandDown,
    Import,
};
inline constexpr int operationCount = int(Operation::Import) + 1;
QString operationName(Operation operation);

// A failure that is a refusal because another user changed or deleted the data first: what a
// person reads and then simply tries again.
bool isRefusal(Operation operation, const QString &message);

class Worker {
public:
    Worker(QSqlDatabase db, Setup setup, quint64 mix, int number);
    ~Worker();

    // Runs random operations until the deadline.
    void runUntil(const QDeadlineTimer &deadline);

    // The counts and the errors, as the worker process reports them.
    QJsonObject report() const;

    // The same operations on chosen targets, for the starting data.
    Result<qint64> newList(const QString &title);
    Result<qint64> newLevel(qint64 listId, qint64 upperLevelId);
    Result<qint64> newItem(qint64 levelId, qint64 listId);

private:
    struct Level {
        qint64 id;
        qint64 listId;
    };
    struct Item {
        qint64 id;
        qint64 levelId;
    };
    // The lists, levels and items as the worker last read them, the way a tree shows what
    // was there when it was loaded.
    struct View {
        QList<qint64> lists;
        QList<Level> levels;
        QList<Item> items;
        QMap<qint64, qint64> listOfLevel;
    };
    struct Count {
        int done = 0;
        int refused = 0;
        int failed = 0;
    };

    Result<View> look() const;
    Operation choose(const View &view);
    // Nothing when there was nothing to do it on.
    std::optional<Status> perform(Operation operation, const View &view);
    void record(Operation operation, const Status &status);

    std::optional<Status> saveItem(const View &view);
    std::optional<Status> paste(const View &view);
    std::optional<Status> remove(const View &view);
    std::optional<Status> undo();
    std::optional<Status> changeCosts(const View &view);
    std::optional<Status> handDown(const View &view);
    std::optional<Status> import();

    bool isImportList(qint64 listId) const { return m_setup.importLists.contains(listId); }
    // A person's pause between reading a record into a window and saving it.
    void pause();
    template <typename T>
    const T &pick(const QList<T> &from) { return from.at(qsizetype(m_random.bounded(quint64(from.size())))); }
    QString pickText(std::initializer_list<const char *> texts);

    QSqlDatabase m_db;
    Setup m_setup;
    quint64 m_mix;
    int m_number;
    QRandomGenerator64 m_random;
    QList<supplier::Table> m_files;
    std::optional<undostore::Deletion> m_lastDeletion;   // the tree's undo is available after it
    int m_made = 0;
    std::array<Count, operationCount> m_counts{};
    QList<QPair<Operation, QString>> m_errors;
};

// The worker process: reads the database and its setup from the command line and the
// environment, works until the time is up and prints its report. The exit code is 0 when it
// could work at all.
int runWorkerProcess(const QStringList &arguments);

} // namespace brenzola::soak
