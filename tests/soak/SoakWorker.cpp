/*
 * Runs one simulated user of the shared price lists as its own process with its own connection,
 * alongside other such processes. Each round reads the current lists, levels and items, draws a
 * weighted random operation and runs it through the same store, pricing and import calls the
 * windows use. Each operation that had something to act on is counted as done, refused or failed,
 * and failures that are not refusals keep their messages. The parent passes the setup as
 * command-line arguments through Setup::toArguments and fromArguments; runWorkerProcess then opens
 * the database, runs the worker until the deadline and prints report() as one compact JSON line.
 */
#include "soak/SoakWorker.h"

#include "core/ConnectionDescription.h"
#include "core/Database.h"
#include "core/SqlSteps.h"
#include "core/Transaction.h"
#include "pricelist/PasteStore.h"
#include "pricelist/PriceListStore.h"
#include "pricelist/Subtree.h"
#include "pricelist/UndoStore.h"
#include "pricing/PriceCalculation.h"
#include "pricing/PriceHistory.h"
#include "pricing/Repricing.h"
#include "pricing/RowStore.h"
#include "supplier/CostChange.h"
#include "supplier/SupplierFile.h"
#include "supplier/SupplierImport.h"
#include "ui/RowCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>

#include <unistd.h>

namespace brenzola::soak {

namespace {

// Sizes the data is kept within, so that a long run stays a run of ordinary price lists
// rather than of copies of copies.
constexpr int maxLists = 12;
constexpr int maxLevels = 300;
constexpr int maxItems = 3000;
// A copy larger than this is not pasted: a person copies a group, not a wholesaler's list.
constexpr int maxCopied = 60;

const QString itemTable = QStringLiteral("tblVociListini");

// Writes the ids as decimal numbers separated by commas, e.g. {3, 17} gives "3,17"; an empty list
// gives an empty string, which split reads back as an empty list.
QString joined(const QList<qint64> &ids)
{
    QStringList texts;
    for (const qint64 id : ids)
        texts.append(QString::number(id));
    return texts.join(u',');
}

// Reverses joined. SkipEmptyParts makes an empty text give no ids rather than one id 0; a part
// that is not a number still becomes 0 through toLongLong.
QList<qint64> split(const QString &text)
{
    QList<qint64> ids;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts))
        ids.append(part.toLongLong());
    return ids;
}

// Every import reads a supplier table the same way: columns 0 to 4 are code, description, unit,
// cost and VAT, the first row is a header, and the decimal separator is a comma.
supplier::Mapping supplierMapping()
{
    supplier::Mapping mapping;
    mapping.code = 0;
    mapping.description = 1;
    mapping.unit = 2;
    mapping.cost = 3;
    mapping.vat = 4;
    mapping.headerRow = true;
    mapping.decimal = u',';
    return mapping;
}

} // namespace

// Flag and value pairs that fromArguments reads back. Ids are joined by commas and file paths by
// '|', so a comma in a path does not split it.
QStringList Setup::toArguments() const
{
    return {QStringLiteral("--currency"),       QString::number(currencyId),
            QStringLiteral("--import-lists"),   joined(importLists),
            QStringLiteral("--import-levels"),  joined(importLevels),
            QStringLiteral("--supplier-files"), supplierFiles.join(u'|')};
}

// Each field is the argument that follows its flag. A missing flag gives an empty text, so the
// currency becomes 0 and the lists come out empty. For example, "--import-levels 4,9" gives
// importLevels {4, 9}.
Setup Setup::fromArguments(const QStringList &arguments)
{
    Setup setup;
    const auto value = [&](const char *name) {
        const qsizetype at = arguments.indexOf(QLatin1String(name));
        return at >= 0 ? arguments.value(at + 1) : QString();
    };
    setup.currencyId = value("--currency").toLongLong();
    setup.importLists = split(value("--import-lists"));
    setup.importLevels = split(value("--import-levels"));
    setup.supplierFiles = value("--supplier-files").split(u'|', Qt::SkipEmptyParts);
    return setup;
}

// These names are the keys of the report's counts and the labels of its errors. A value outside
// the enum falls through to an empty name.
QString operationName(Operation operation)
{
    switch (operation) {
    case Operation::NewList: return QStringLiteral("new list");
    case Operation::NewLevel: return QStringLiteral("new level");
    case Operation::NewItem: return QStringLiteral("new item");
    case Operation::SaveItem: return QStringLiteral("item save");
    case Operation::Paste: return QStringLiteral("paste");
    case Operation::Delete: return QStringLiteral("delete");
    case Operation::Undo: return QStringLiteral("undo");
    case Operation::ChangeCosts: return QStringLiteral("cost change");
    case Operation::HandDown: return QStringLiteral("level/list save");
    case Operation::Import: return QStringLiteral("import");
    }
    return {};
}

// The row-check, preview and undo-store messages are refusals for every operation. The "does not
// exist" pattern counts only for a cost change, because a list or level deleted since look() is
// the usual cause there.
bool isRefusal(Operation operation, const QString &message)
{
    if (message == rowcheck::changedElsewhere().error() || message == supplier::changedSincePreviewText()
        || message == undostore::replacedText())
        return true;
    // The cost change names the list or level it was given that is not there, as the command
    // line needs it to; here it is one another user deleted since the worker looked.
    static const QRegularExpression gone(QStringLiteral("^Il (listino|livello) \\d+ non esiste\\.$"));
    return operation == Operation::ChangeCosts && gone.match(message).hasMatch();
}

// The random generator is seeded with mix. Each supplier file is read once, here. A file that
// cannot be read is kept as an Import error without being counted, and it stays out of m_files, so
// import() never picks it.
Worker::Worker(QSqlDatabase db, Setup setup, quint64 mix, int number)
    : m_db(std::move(db))
    , m_setup(std::move(setup))
    , m_mix(mix)
    , m_number(number)
    , m_random(mix)
{
    for (const QString &path : std::as_const(m_setup.supplierFiles)) {
        const Result<supplier::Table> table = supplier::readFile(path);
        if (table)
            m_files.append(table.value());
        else
            m_errors.append({Operation::Import, table.error()});
    }
}

Worker::~Worker() = default;

void Worker::pause()
{
    // Sleeps from 0 to 11 ms. It sits between reading a record and writing it, so another worker's
    // write can land in that gap.
    QThread::msleep(ulong(m_random.bounded(12)));
}

QString Worker::pickText(std::initializer_list<const char *> texts)
{
    // Draws an index below the number of texts and returns that text, read as Latin-1.
    const auto at = m_random.bounded(quint64(texts.size()));
    return QString::fromLatin1(*(texts.begin() + at));
}

// Reads all three tables with each query ordered by id. If any query fails, its status is returned
// and no partial view is kept. listOfLevel maps each level to its list so that an item's list can
// be found without another query.
Result<Worker::View> Worker::look() const
{
    View view;
    QSqlDatabase db = m_db;
    auto lists = sql::query(db, QStringLiteral("SELECT \"IDListino\" FROM \"tblListini\" ORDER BY 1"));
    if (!lists)
        return lists.status();
    while (lists.value().next())
        view.lists.append(lists.value().value(0).toLongLong());
    auto levels = sql::query(db, QStringLiteral("SELECT \"IDLivello\", \"IDListino\" FROM \"tblLivelli\" ORDER BY 1"));
    if (!levels)
        return levels.status();
    while (levels.value().next()) {
        const Level level{levels.value().value(0).toLongLong(), levels.value().value(1).toLongLong()};
        view.levels.append(level);
        view.listOfLevel.insert(level.id, level.listId);
    }
    auto items = sql::query(db, QStringLiteral("SELECT \"IDVoceListino\", \"IDLivello\" FROM \"tblVociListini\" ORDER BY 1"));
    if (!items)
        return items.status();
    while (items.value().next())
        view.items.append({items.value().value(0).toLongLong(), items.value().value(1).toLongLong()});
    return view;
}

// Weighted draw. With every cap unreached, an undoable deletion held and files loaded, the weights
// add up to 79. A draw of 24 leaves 22 after NewList, 15 after NewLevel and 1 after NewItem, and 1
// < 20 picks SaveItem. At maxItems, new items and pastes drop to 0 and deletes double to 12, so
// the items shrink back. SaveItem's fixed 20 keeps the total above zero.
Operation Worker::choose(const View &view)
{
    // How often a person does each, for a shop that keeps its lists up to date.
    std::array<int, operationCount> weights{};
    weights[int(Operation::NewList)] = view.lists.size() < maxLists ? 2 : 0;
    weights[int(Operation::NewLevel)] = view.levels.size() < maxLevels ? 7 : 0;
    weights[int(Operation::NewItem)] = view.items.size() < maxItems ? 14 : 0;
    weights[int(Operation::SaveItem)] = 20;
    weights[int(Operation::Paste)] = view.items.size() < maxItems ? 7 : 0;
    weights[int(Operation::Delete)] = view.items.size() < maxItems ? 6 : 12;
    weights[int(Operation::Undo)] = m_lastDeletion ? 5 : 0;
    weights[int(Operation::ChangeCosts)] = 6;
    weights[int(Operation::HandDown)] = 5;
    weights[int(Operation::Import)] = m_files.isEmpty() ? 0 : 7;
    int total = 0;
    for (const int weight : weights)
        total += weight;
    int at = int(m_random.bounded(quint64(total)));
    for (int n = 0; n < operationCount; ++n) {
        if (at < weights[std::size_t(n)])
            return Operation(n);
        at -= weights[std::size_t(n)];
    }
    return Operation::SaveItem;
}

// The process stops at the deadline or as soon as its parent process id changes, which happens
// when the test that started it has gone away.
void Worker::runUntil(const QDeadlineTimer &deadline)
{
    // A worker whose test has gone (killed, or ended by its time limit) stops too.
    const pid_t parent = getppid();
    while (!deadline.hasExpired() && getppid() == parent) {
        const Result<View> view = look();
        // A failed read is counted as a failed item save, because no operation was chosen. The
        // loop waits 50 ms and reads again.
        if (!view) {
            m_errors.append({Operation::SaveItem, QStringLiteral("reading the lists: ") + view.error()});
            ++m_counts[int(Operation::SaveItem)].failed;
            QThread::msleep(50);
            continue;
        }
        const Operation operation = choose(view.value());
        // An empty optional means there was nothing to act on, so nothing is counted.
        if (const std::optional<Status> status = perform(operation, view.value()))
            record(operation, *status);
    }
}

// Every outcome is counted. Only failures that are not refusals keep their message, and this path
// keeps at most 100 of them, so a run of repeated failures cannot grow the report without limit.
void Worker::record(Operation operation, const Status &status)
{
    Count &count = m_counts[int(operation)];
    if (status) {
        ++count.done;
    } else if (isRefusal(operation, status.error())) {
        ++count.refused;
    } else {
        ++count.failed;
        if (m_errors.size() < 100)
            m_errors.append({operation, status.error()});
    }
}

std::optional<Status> Worker::perform(Operation operation, const View &view)
{
    switch (operation) {
    case Operation::NewList:
        // m_made is shared by list titles and item codes, so the names are unique within this
        // worker. For worker 3 after six earlier uses it gives "Listino 3.7".
        return newList(QStringLiteral("Listino %1.%2").arg(m_number).arg(++m_made)).status();
    case Operation::NewLevel: {
        if (view.lists.isEmpty())
            return std::nullopt;
        // Under a list or under one of its levels, as the tree's "Nuovo" › "Livello" does.
        if (view.levels.isEmpty() || m_random.bounded(3) == 0)
            return newLevel(pick(view.lists), 0).status();
        const Level &upper = pick(view.levels);
        return newLevel(upper.listId, upper.id).status();
    }
    case Operation::NewItem: {
        if (view.levels.isEmpty())
            return std::nullopt;
        // The dialog opens on a level the tree shows, and reads its list then.
        const qint64 levelId = pick(view.levels).id;
        // The list is read again from the database rather than taken from the view. A level
        // deleted since look() therefore gives nothing to do instead of a failure.
        const std::optional<qint64> listId = rows::listOfLevel(m_db, levelId);
        if (!listId)
            return std::nullopt;
        return newItem(levelId, *listId).status();
    }
    case Operation::SaveItem:
        return saveItem(view);
    case Operation::Paste:
        return paste(view);
    case Operation::Delete:
        return remove(view);
    case Operation::Undo:
        return undo();
    case Operation::ChangeCosts:
        return changeCosts(view);
    case Operation::HandDown:
        return handDown(view);
    case Operation::Import:
        return import();
    }
    return std::nullopt;
}

// The list dialog's save of a new list: the title typed, the second currency chosen, open in
// the tree.
Result<qint64> Worker::newList(const QString &title)
{
    // The new list takes the setup's currency as both its base and its second currency, and it is
    // marked open. insertWithFreeId chooses its id.
    QSqlRecord row = rows::newRow("tblListini");
    rows::set(row, QStringLiteral("strTitolo"), title);
    rows::set(row, QStringLiteral("IDValutaBase"), QVariant::fromValue(qlonglong(m_setup.currencyId)));
    rows::set(row, QStringLiteral("IDValuta2"), QVariant::fromValue(qlonglong(m_setup.currencyId)));
    rows::set(row, QStringLiteral("bolAperto"), true);
    return rows::insertWithFreeId(m_db, "tblListini", "IDListino", row);
}

// The tree's new level.
Result<qint64> Worker::newLevel(qint64 listId, qint64 upperLevelId)
{
    return pricelists::insertNewLevel(m_db, listId, upperLevelId);
}

// The item dialog's save of a new item under a level: the code and description typed, the
// prices worked out from the cost and percentages typed, at the rate of the level's list as
// the dialog read it when it opened.
Result<qint64> Worker::newItem(qint64 levelId, qint64 listId)
{
    // The rate and the rounding rule are read here, before the pause, as the dialog reads them
    // when it opens. The cost text has an integer part from 1 to 500 and a fraction from 0 to 99
    // written as it stands, e.g. 7 gives "12,7". The markup and discount amounts are left empty
    // for the calculation to fill in.
    const Money rate = rates::listSecondCurrencyRate(m_db, listId, rates::repricingDefault);
    const ItemPriceTexts typed{QString::number(1 + m_random.bounded(500)) + QStringLiteral(",") + QString::number(m_random.bounded(100)),
                               pickText({"22", "10", "4", "0"}),
                               pickText({"30", "25", "40", "12,5"}),
                               QString(),
                               pickText({"0", "5", "10", "2,5"}),
                               QString()};
    const RoundingRule rounding = roundingRuleAt(m_db, 0, levelId);
    // Prices are worked out with the cost as the driving field, from the typed texts and the rate
    // and rule read before.
    const RecalculatedPrices prices = RecalculatePrices(typed, DrivingField::Costo, rate, rounding);
    pause();

    QSqlRecord row = rows::newRow("tblVociListini");
    const int made = ++m_made;
    rows::set(row, QStringLiteral("strCodice"), QStringLiteral("N%1-%2").arg(m_number).arg(made));
    rows::set(row, QStringLiteral("strDescrizione"), QStringLiteral("Voce %1.%2").arg(m_number).arg(made));
    rows::set(row, QString::fromUtf8("strUnitàDiMisura"), QStringLiteral("PZ"));
    rows::setMoney(row, QStringLiteral("curCosto"), readMoney(prices.inputs.costo));
    rows::setMoney(row, QStringLiteral("curAliquotaIVA"), readMoney(prices.inputs.aliquotaIVA));
    rows::setMoney(row, QStringLiteral("curRicaricoPercentuale"), readMoney(prices.inputs.ricaricoPercentuale));
    rows::setMoney(row, QStringLiteral("curRicaricoImporto"), readMoney(prices.inputs.ricaricoImporto));
    rows::setMoney(row, QStringLiteral("curScontoPercentuale"), readMoney(prices.inputs.scontoPercentuale));
    rows::setMoney(row, QStringLiteral("curScontoImporto"), readMoney(prices.inputs.scontoImporto));
    rows::setMoney(row, QStringLiteral("curPrezzoValutaBase"), readMoney(prices.prezzoValutaBase));
    rows::setMoney(row, QStringLiteral("curPrezzoValuta2"), readMoney(prices.prezzoValuta2));
    rows::set(row, QStringLiteral("IDLivello"), QVariant::fromValue(qlonglong(levelId)));
    // The callback runs inside the insert's transaction and holds the level to the rule the prices
    // were rounded by. If another user changed the level's rule during the pause, the insert is
    // refused as another user's change.
    return rows::insertWithFreeId(m_db, "tblVociListini", "IDVoceListino", row, listId,
                                  [&](Transaction &transaction) { return holdRoundingRule(transaction, levelId, rounding); });
}

// The item dialog opened on an item, a new cost or percentage typed, saved: only when nobody
// changed the item since the dialog read it.
std::optional<Status> Worker::saveItem(const View &view)
{
    if (view.items.isEmpty())
        return std::nullopt;
    const Item item = pick(view.items);
    const auto loaded = rows::loadRow(m_db, "tblVociListini", "IDVoceListino", item.id);
    if (!loaded)
        return loaded.status();
    // A missing row means the item was deleted since look(), so nothing is attempted.
    if (!loaded.value())
        return std::nullopt;   // gone before the dialog opened: the tree would not show it
    const QSqlRecord asRead = *loaded.value();
    const qint64 levelId = rows::id(asRead, QStringLiteral("IDLivello"));
    const std::optional<qint64> listId = rows::listOfLevel(m_db, levelId);
    // If the item's level has no list any more, the rate is looked up for list 0.
    const Money rate = rates::listSecondCurrencyRate(m_db, listId.value_or(0), rates::repricingDefault);
    const RoundingRule rounding = roundingRuleAt(m_db, 0, levelId);

    // Untouched fields give the dialog the stored values.
    const auto stored = [&](const char *column) { return plainMoneyText(rows::money(asRead, QString::fromLatin1(column))); };
    ItemPriceTexts texts{stored("curCosto"),          stored("curAliquotaIVA"),   stored("curRicaricoPercentuale"),
                         stored("curRicaricoImporto"), stored("curScontoPercentuale"), stored("curScontoImporto")};
    DrivingField driving = DrivingField::Costo;
    // One edit in three for each kind: a new cost driven by the cost, a new markup percentage
    // driven by the markup, or a new discount percentage driven by the discount.
    switch (m_random.bounded(3)) {
    case 0:
        texts.costo = QString::number(1 + m_random.bounded(800)) + QStringLiteral(",") + QString::number(m_random.bounded(100));
        break;
    case 1:
        texts.ricaricoPercentuale = pickText({"20", "35", "50", "27,5"});
        driving = DrivingField::RicaricoPercentuale;
        break;
    default:
        texts.scontoPercentuale = pickText({"0", "3", "15", "7,5"});
        driving = DrivingField::ScontoPercentuale;
        break;
    }
    const RecalculatedPrices prices = RecalculatePrices(texts, driving, rate, rounding);
    pause();

    QSqlRecord row = asRead;
    // Every column is first marked not generated, so only the money columns set below are written.
    // asRead goes to updateItem as the version the dialog saw, so a row changed by someone else
    // since then can be refused.
    for (int i = 0; i < row.count(); ++i)
        row.setGenerated(i, false);
    const std::pair<const char *, QString> written[] = {
        {"curCosto", prices.inputs.costo},
        {"curAliquotaIVA", prices.inputs.aliquotaIVA},
        {"curRicaricoPercentuale", prices.inputs.ricaricoPercentuale},
        {"curRicaricoImporto", prices.inputs.ricaricoImporto},
        {"curScontoPercentuale", prices.inputs.scontoPercentuale},
        {"curScontoImporto", prices.inputs.scontoImporto},
        {"curPrezzoValutaBase", prices.prezzoValutaBase},
        {"curPrezzoValuta2", prices.prezzoValuta2},
    };
    for (const auto &[column, text] : written)
        rows::setMoney(row, QString::fromLatin1(column), readMoney(text));
    return history::updateItem(m_db, asRead, row,
                               [&](Transaction &transaction) { return holdRoundingRule(transaction, levelId, rounding); });
}

// The tree's copy and paste: a level, an item or a whole list copied, pasted on a level or a
// list. Supplier lists take no copies, so that only imports put codes into them.
std::optional<Status> Worker::paste(const View &view)
{
    // A draw from 0 to 19 decides what is copied. 0 (1 in 20) copies a whole list, 1 to 5 copy an
    // item under the chosen level, and 6 to 19 copy a level. Targets come only from levels of
    // lists that are not supplier lists.
    pastestore::Target target;
    NodeKind kind = NodeKind::Level;
    qint64 copied = 0;
    const int what = int(m_random.bounded(20));
    if (what == 0) {
        // A list copy is skipped once the list cap is reached. It leaves the target at its
        // defaults.
        if (view.lists.size() >= maxLists)
            return std::nullopt;
        kind = NodeKind::List;
        copied = pick(view.lists);
    } else {
        QList<Level> targets;
        for (const Level &level : view.levels) {
            if (!isImportList(level.listId))
                targets.append(level);
        }
        if (targets.isEmpty())
            return std::nullopt;
        const Level &on = pick(targets);
        target.listId = on.listId;
        if (what < 6) {
            if (view.items.isEmpty())
                return std::nullopt;
            kind = NodeKind::Item;
            copied = pick(view.items).id;
            target.upperLevelId = on.id;
        } else {
            if (view.levels.isEmpty())
                return std::nullopt;
            copied = pick(view.levels).id;
            // On the list itself now and then: a new top level.
            target.upperLevelId = m_random.bounded(4) == 0 ? 0 : on.id;
        }
    }
    // The tree does not offer a copy larger than a person would make.
    const Result<std::optional<std::vector<SubtreeNode>>> below = subtreeInTreeOrder(m_db, kind, copied);
    if (!below)
        return below.status();
    if (!below.value() || below.value()->size() > std::size_t(maxCopied))
        return std::nullopt;
    pause();
    // As the tree pastes: an item pasted under a level of another rule is priced by that rule.
    return pastestore::paste(m_db, kind, copied, target, {}, &RoundPastedItem).status();
}

// The tree's delete of a list, a level or an item of a list that is not a supplier's.
std::optional<Status> Worker::remove(const View &view)
{
    // Lists, levels and items of supplier lists are filtered out first, so deletions never touch
    // them.
    QList<qint64> lists;
    for (const qint64 list : view.lists) {
        if (!isImportList(list))
            lists.append(list);
    }
    QList<qint64> levels;
    for (const Level &level : view.levels) {
        if (!isImportList(level.listId))
            levels.append(level.id);
    }
    QList<qint64> items;
    for (const Item &item : view.items) {
        if (!isImportList(view.listOfLevel.value(item.levelId)))
            items.append(item.id);
    }
    // A draw from 0 to 9 decides what is deleted. 0 deletes a list, but only while more than three
    // non-supplier lists exist; 1 to 4, or a 0 when lists are too few, delete a level if there is
    // one; anything else, or no levels, deletes an item. Nothing is done when there is no item
    // either.
    const int what = int(m_random.bounded(10));
    NodeKind kind = NodeKind::Item;
    qint64 id = 0;
    if (what == 0 && lists.size() > 3) {
        kind = NodeKind::List;
        id = pick(lists);
    } else if (what < 5 && !levels.isEmpty()) {
        kind = NodeKind::Level;
        id = pick(levels);
    } else if (!items.isEmpty()) {
        id = pick(items);
    } else {
        return std::nullopt;
    }
    pause();
    const Result<undostore::Deletion> deleted = undostore::deleteNode(m_db, kind, id);
    // Only a successful deletion replaces the one kept for undo. A failed deletion leaves the
    // earlier one undoable.
    if (deleted)
        m_lastDeletion = deleted.value();
    return deleted.status();
}

// The tree's undo, available after this person's own deletion, which it takes back while no
// other deletion has taken its place.
std::optional<Status> Worker::undo()
{
    if (!m_lastDeletion)
        return std::nullopt;
    const Result<undostore::Restored> restored = undostore::undo(m_db, *m_lastDeletion, {}, &RoundPastedItem);
    // The kept deletion is dropped once it is undone, or once the store reports another deletion
    // has replaced it, since it can no longer come back. Any other failure keeps it for a later
    // undo.
    if (restored || restored.error() == undostore::replacedText())
        m_lastDeletion.reset();
    return restored.status();
}

// The bulk cost change on a list or a level.
std::optional<Status> Worker::changeCosts(const View &view)
{
    if (view.levels.isEmpty())
        return std::nullopt;
    RepricingStart start{RepricingStart::Kind::Level, 0};
    // One time in three the change starts from a whole list, otherwise from a level. The list is
    // picked from the view, so it may have been deleted since; isRefusal treats that message as a
    // refusal.
    if (m_random.bounded(3) == 0) {
        start = {RepricingStart::Kind::List, pick(view.lists)};
    } else {
        start.id = pick(view.levels).id;
    }
    // Each percentage is parsed as the cost-change window parses typed text.
    const std::optional<Money> percent = parsePercent(pickText({"+2", "-3", "+4,5", "-1,5", "+10"}));
    if (!percent)
        return Status::failure(QStringLiteral("percentage not read"));
    return ChangeCosts(m_db, start, *percent).status();
}

// The level or list dialog saved: its own row with a new markup and discount, handed down to
// everything below it, all or nothing.
std::optional<Status> Worker::handDown(const View &view)
{
    if (view.levels.isEmpty())
        return std::nullopt;
    // One save in four is of a whole list's dialog, the rest of a level's. The table and id column
    // follow from that choice.
    const bool wholeList = m_random.bounded(4) == 0;
    const RepricingStart start = wholeList ? RepricingStart{RepricingStart::Kind::List, pick(view.lists)}
                                           : RepricingStart{RepricingStart::Kind::Level, pick(view.levels).id};
    const std::string_view table = wholeList ? "tblListini" : "tblLivelli";
    const std::string_view idColumn = wholeList ? "IDListino" : "IDLivello";
    const auto loaded = rows::loadRow(m_db, table, idColumn, start.id);
    if (!loaded)
        return loaded.status();
    // The list or level was deleted since look(), so nothing is attempted.
    if (!loaded.value())
        return std::nullopt;
    const QSqlRecord asRead = *loaded.value();
    // The list dialog divides by the second currency it shows; the level dialog by its list's.
    const Money rate = wholeList
        ? rates::currencyRate(m_db, rows::id(asRead, QStringLiteral("IDValuta2")), rates::repricingDefault)
        : rates::listSecondCurrencyRate(m_db, rows::id(asRead, QStringLiteral("IDListino")), rates::repricingDefault);
    const QString markup = pickText({"30", "25", "40", "12,5", "33"});
    const QString discount = pickText({"0", "5", "10", "2,5"});
    // Two of the six entries are empty texts, so a stored empty rule is drawn one time in three.
    const RoundingRule rounding = RoundingRule::stored(pickText({"", "", "0,05", "1", ",99", "9,90"}));
    QSqlRecord row = asRead;
    for (int i = 0; i < row.count(); ++i)
        row.setGenerated(i, false);
    rows::setMoney(row, QStringLiteral("curRicarico"), readMoney(markup));
    rows::setMoney(row, QStringLiteral("curSconto"), readMoney(discount));
    rows::set(row, QStringLiteral("strArrotondamento"), rounding.text());
    pause();
    // saveAndHandDown calls the callback to write the dialog's own row, with asRead as the version
    // read. The callback receives its own database handle.
    return saveAndHandDown(m_db, start, markup, discount, rounding, rate,
                           [&](QSqlDatabase db) { return rows::update(db, table, idColumn, asRead, row); });
}

// A supplier's file into one of the supplier lists: the import window previews it and then
// applies what it showed; the command line applies at once.
std::optional<Status> Worker::import()
{
    // Nothing is done without a readable file or a level to import into.
    if (m_files.isEmpty() || m_setup.importLevels.isEmpty())
        return std::nullopt;
    const supplier::Table &table = pick(m_files);
    const qint64 levelId = pick(m_setup.importLevels);
    const supplier::Mapping mapping = supplierMapping();
    // One import in three applies at once, as the command line does. Otherwise the plan is made
    // first and passed to apply after the pause, so rows changed since the preview can be refused
    // with the preview's text.
    if (m_random.bounded(3) == 0)
        return supplier::apply(m_db, levelId, table, mapping).status();
    const Result<supplier::Plan> previewed = supplier::plan(m_db, levelId, table, mapping);
    if (!previewed)
        return previewed.status();
    pause();
    return supplier::apply(m_db, levelId, table, mapping, &previewed.value()).status();
}

// Each operation's name maps to its three counts, beside the kept errors. The mix is written as a
// string because a JSON number is a double and cannot hold every 64-bit value exactly.
QJsonObject Worker::report() const
{
    QJsonObject counts;
    for (int n = 0; n < operationCount; ++n) {
        const Count &count = m_counts[std::size_t(n)];
        counts.insert(operationName(Operation(n)),
                      QJsonObject{{QStringLiteral("done"), count.done},
                                  {QStringLiteral("refused"), count.refused},
                                  {QStringLiteral("failed"), count.failed}});
    }
    QJsonArray errors;
    for (const auto &[operation, message] : m_errors)
        errors.append(QJsonObject{{QStringLiteral("operation"), operationName(operation)},
                                  {QStringLiteral("message"), message}});
    return {{QStringLiteral("worker"), m_number},
            {QStringLiteral("mix"), QString::number(m_mix)},
            {QStringLiteral("counts"), counts},
            {QStringLiteral("errors"), errors}};
}

int runWorkerProcess(const QStringList &arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto value = [&](const char *name) {
        const qsizetype at = arguments.indexOf(QLatin1String(name));
        return at >= 0 ? arguments.value(at + 1) : QString();
    };
    // Missing flags read as 0. A zero --seconds makes a deadline that has already passed, so the
    // worker reports all counts as zero.
    const int number = value("--worker").toInt();
    const quint64 mix = value("--mix").toULongLong();
    const int seconds = value("--seconds").toInt();
    // The connection description comes from two environment variables. If it cannot be built, the
    // process exits with 2 without working.
    const auto description = ConnectionDescription::fromSetting(qEnvironmentVariable("BRENZOLA_SOAK_DATABASE"),
                                                                qEnvironmentVariable("BRENZOLA_SOAK_PASSWORD"));
    if (!description) {
        err << description.error() << '\n';
        return 2;
    }
    const QString connection = QStringLiteral("soak-worker");
    int code = 0;
    {
        const Result<QSqlDatabase> db = database::open(description.value(), connection);
        if (!db) {
            err << db.error() << '\n';
            return 2;
        }
        Worker worker(db.value(), Setup::fromArguments(arguments), mix, number);
        // The deadline starts only after the supplier files have been read in the constructor.
        worker.runUntil(QDeadlineTimer(std::chrono::seconds(seconds)));
        // The report goes to standard output as one compact JSON line for the parent to read.
        out << QJsonDocument(worker.report()).toJson(QJsonDocument::Compact) << '\n';
    }
    database::close(connection);
    return code;
}

} // namespace brenzola::soak
