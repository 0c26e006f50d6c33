/*
 * Checks a price-list database against the rules that must hold after many concurrent edits,
 * collecting one text line per broken rule. brokenRules runs five checks in turn over one
 * connection and one list of lines; each check appends to that list and none stops the others.
 * Most checks are SQL queries that return offending ids, passed through expectNone, which turns
 * any non-empty result into a line of at most twenty ids. The price check instead recomputes each
 * item through expectedPrices and compares the result with the stored amounts. The undo-store
 * check loads the undo tables into hashes to test that they hold a single deletion.
 */
#include "soak/SoakChecks.h"

#include "core/SqlSteps.h"
#include "pricing/PriceCalculation.h"
#include "pricing/Repricing.h"
#include "pricing/RowStore.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace brenzola::soak {

namespace {

// The first column of every row, as numbers; a failed query is itself a broken rule.
QList<qint64> ids(QSqlDatabase db, const QString &sql, QStringList &broken)
{
    QList<qint64> found;
    auto query = sql::query(db, sql);
    // A failed query is recorded and yields no ids, so the caller reports the failure rather than
    // a clean result.
    if (!query) {
        broken.append(QStringLiteral("query failed: %1: %2").arg(sql, query.error()));
        return found;
    }
    while (query.value().next())
        found.append(query.value().value(0).toLongLong());
    return found;
}

QString listed(const QList<qint64> &ids)
{
    QStringList texts;
    // Caps the text at twenty ids: with 25 offenders it lists the first 20, then "… (25 in all)".
    for (const qint64 id : ids.mid(0, 20))
        texts.append(QString::number(id));
    if (ids.size() > 20)
        texts.append(QStringLiteral("… (%1 in all)").arg(ids.size()));
    return texts.join(QStringLiteral(", "));
}

void expectNone(QSqlDatabase db, const QString &rule, const QString &sql, QStringList &broken)
{
    const QList<qint64> found = ids(db, sql, broken);
    if (!found.isEmpty())
        broken.append(QStringLiteral("%1: %2").arg(rule, listed(found)));
}

void checkIdentifiers(QSqlDatabase db, QStringList &broken)
{
    // Six table and id-column pairs, the three live tables and their three undo copies.
    const std::pair<const char *, const char *> tables[] = {
        {"tblListini", "IDListino"},           {"tblLivelli", "IDLivello"},           {"tblVociListini", "IDVoceListino"},
        {"tblUndoListini", "IDListino"},       {"tblUndoLivelli", "IDLivello"},       {"tblUndoVociListini", "IDVoceListino"},
    };
    for (const auto &[table, column] : tables) {
        // GROUP BY with HAVING COUNT(*) > 1 reports each repeated id once, however many rows share
        // it.
        expectNone(db, QStringLiteral("identifiers used more than once in %1").arg(QLatin1String(table)),
                   QStringLiteral("SELECT \"%1\" FROM \"%2\" GROUP BY \"%1\" HAVING COUNT(*) > 1").arg(QLatin1String(column), QLatin1String(table)),
                   broken);
    }
}

void checkOrphans(QSqlDatabase db, QStringList &broken)
{
    // The LEFT JOIN with IS NULL keeps only levels whose list id matches no list.
    expectNone(db, QStringLiteral("levels of a list that does not exist"),
               QStringLiteral("SELECT l.\"IDLivello\" FROM \"tblLivelli\" l LEFT JOIN \"tblListini\" s "
                              "ON s.\"IDListino\" = l.\"IDListino\" WHERE s.\"IDListino\" IS NULL ORDER BY 1"),
               broken);
    // An upper level of 0 marks a top level; a parent that exists but sits in another list counts
    // as broken too.
    expectNone(db, QStringLiteral("levels whose upper level does not exist in their list"),
               QStringLiteral("SELECT l.\"IDLivello\" FROM \"tblLivelli\" l LEFT JOIN \"tblLivelli\" u "
                              "ON u.\"IDLivello\" = l.\"IDLivelloSuperiore\" WHERE l.\"IDLivelloSuperiore\" <> 0 "
                              "AND (u.\"IDLivello\" IS NULL OR u.\"IDListino\" <> l.\"IDListino\") ORDER BY 1"),
               broken);
    // A level in a ring of levels has a parent, and still no way up to its list.
    expectNone(db, QStringLiteral("levels their list does not reach"),
               QStringLiteral("WITH RECURSIVE \"raggiunti\"(\"id\") AS ("
                              "SELECT l.\"IDLivello\" FROM \"tblLivelli\" l JOIN \"tblListini\" s "
                              "ON s.\"IDListino\" = l.\"IDListino\" WHERE l.\"IDLivelloSuperiore\" = 0 "
                              "UNION SELECT l.\"IDLivello\" FROM \"tblLivelli\" l JOIN \"raggiunti\" r "
                              "ON l.\"IDLivelloSuperiore\" = r.\"id\" JOIN \"tblLivelli\" u ON u.\"IDLivello\" = r.\"id\" "
                              "AND u.\"IDListino\" = l.\"IDListino\") "
                              "SELECT \"IDLivello\" FROM \"tblLivelli\" WHERE \"IDLivello\" NOT IN "
                              "(SELECT \"id\" FROM \"raggiunti\") ORDER BY 1"),
               broken);
    expectNone(db, QStringLiteral("items of a level that does not exist"),
               QStringLiteral("SELECT v.\"IDVoceListino\" FROM \"tblVociListini\" v LEFT JOIN \"tblLivelli\" l "
                              "ON l.\"IDLivello\" = v.\"IDLivello\" WHERE l.\"IDLivello\" IS NULL ORDER BY 1"),
               broken);
    // A deletion takes an item's price history with it, an undo brings it back: history of
    // an item that is not there was left behind, or given to an item that took its number.
    expectNone(db, QStringLiteral("price history of an item that does not exist"),
               QStringLiteral("SELECT h.\"IDStorico\" FROM \"tblStoricoPrezzi\" h LEFT JOIN \"tblVociListini\" v "
                              "ON v.\"IDVoceListino\" = h.\"IDVoceListino\" WHERE v.\"IDVoceListino\" IS NULL ORDER BY 1"),
               broken);
    // The same rule inside the undo store, where history must travel with its deleted item.
    expectNone(db, QStringLiteral("price history in the undo store of an item that is not in it"),
               QStringLiteral("SELECT h.\"IDStorico\" FROM \"tblUndoStoricoPrezzi\" h LEFT JOIN \"tblUndoVociListini\" v "
                              "ON v.\"IDVoceListino\" = h.\"IDVoceListino\" WHERE v.\"IDVoceListino\" IS NULL ORDER BY 1"),
               broken);
}

void checkPrices(QSqlDatabase db, QStringList &broken)
{
    // Brings in the level's list id and rounding under aliases: the rate lookup needs the first,
    // expectedPrices the second.
    auto query = sql::query(db, QStringLiteral("SELECT v.*, l.\"IDListino\" AS \"IDListinoDellaVoce\", l.\"strArrotondamento\" AS \"strArrotondamentoDelLivello\" FROM "
                                               "\"tblVociListini\" v JOIN \"tblLivelli\" l ON l.\"IDLivello\" = v.\"IDLivello\" "
                                               "ORDER BY v.\"IDVoceListino\""));
    if (!query) {
        broken.append(QStringLiteral("reading the items: ") + query.error());
        return;
    }
    // Read whole before the rates are looked up: a server's driver drops the rest of a result
    // when the connection runs another query.
    QList<QSqlRecord> stored;
    while (query.value().next())
        stored.append(query.value().record());
    // Releases the result before the rate queries below run on the same connection.
    query.value().finish();
    // One rate per list, looked up the first time an item of that list appears.
    QHash<qint64, PriceTerms> termsOfList;
    QList<qint64> wrong;
    QString first;
    for (const QSqlRecord &item : std::as_const(stored)) {
        const qint64 listId = rows::id(item, QStringLiteral("IDListinoDellaVoce"));
        if (!termsOfList.contains(listId))
            termsOfList.insert(listId, {rates::listSecondCurrencyRate(db, listId, rates::repricingDefault)});
        const std::optional<ExpectedPrices> expected = expectedPrices(item, termsOfList.value(listId));
        // Items without cost or VAT are left unchecked, as a repricing leaves them.
        if (!expected)
            continue;
        const Money markup = rows::money(item, QStringLiteral("curRicaricoImporto"));
        const Money discount = rows::money(item, QStringLiteral("curScontoImporto"));
        const Money price = rows::money(item, QStringLiteral("curPrezzoValutaBase"));
        const Money second = rows::money(item, QStringLiteral("curPrezzoValuta2"));
        // All three amounts must match exactly; the second price may match either accepted form.
        if (markup == expected->markupAmount && discount == expected->discountAmount && price == expected->basePrice
            && expected->secondPrices.contains(second))
            continue;
        const qint64 id = rows::id(item, QStringLiteral("IDVoceListino"));
        wrong.append(id);
        // Only the first wrong item is described in full; later ones appear by id alone.
        if (first.isEmpty()) {
            first = QStringLiteral(" (item %1: cost %2, VAT %3, markup %4 %%, discount %5 %%, rate %6 holds markup %7, "
                                   "discount %8, price %9, second price %10; expected %11, %12, %13, %14)")
                        .arg(id)
                        .arg(plainMoneyText(rows::money(item, QStringLiteral("curCosto"))),
                             plainMoneyText(rows::money(item, QStringLiteral("curAliquotaIVA"))),
                             plainMoneyText(rows::money(item, QStringLiteral("curRicaricoPercentuale"))),
                             plainMoneyText(rows::money(item, QStringLiteral("curScontoPercentuale"))),
                             plainMoneyText(termsOfList.value(listId).rate), plainMoneyText(markup),
                             plainMoneyText(discount), plainMoneyText(price), plainMoneyText(second))
                        .arg(plainMoneyText(expected->markupAmount), plainMoneyText(expected->discountAmount),
                             plainMoneyText(expected->basePrice), plainMoneyText(expected->secondPrices.value(0)));
        }
    }
    if (!wrong.isEmpty())
        broken.append(QStringLiteral("items whose prices do not follow from their cost and percentages: %1%2").arg(listed(wrong), first));
}

void checkUndoStore(QSqlDatabase db, QStringList &broken)
{
    // A failure here is recorded by ids, and the check goes on as if no list had been deleted.
    const QList<qint64> lists = ids(db, QStringLiteral("SELECT \"IDListino\" FROM \"tblUndoListini\" ORDER BY 1"), broken);
    QHash<qint64, std::pair<qint64, qint64>> levels;   // level → (upper level, list)
    {
        auto query = sql::query(db, QStringLiteral("SELECT \"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\" FROM \"tblUndoLivelli\""));
        if (!query) {
            broken.append(query.error());
            return;
        }
        while (query.value().next())
            levels.insert(query.value().value(0).toLongLong(),
                          {query.value().value(1).toLongLong(), query.value().value(2).toLongLong()});
    }
    QHash<qint64, qint64> items;   // item → level
    {
        auto query = sql::query(db, QStringLiteral("SELECT \"IDVoceListino\", \"IDLivello\" FROM \"tblUndoVociListini\""));
        if (!query) {
            broken.append(query.error());
            return;
        }
        while (query.value().next())
            items.insert(query.value().value(0).toLongLong(), query.value().value(1).toLongLong());
    }
    // The message carries the three counts. Each caller returns right after it, so at most one
    // fault is reported.
    const auto fault = [&](const QString &what) {
        broken.append(QStringLiteral("the undo store is not one whole deletion (%1 lists, %2 levels, %3 items): %4")
                          .arg(lists.size())
                          .arg(levels.size())
                          .arg(items.size())
                          .arg(what));
    };
    if (lists.size() > 1)
        return fault(QStringLiteral("more than one list"));
    QSet<qint64> listsOfLevels;
    int tops = 0;
    // it->first is the upper level and it->second the list. A level whose upper level is not
    // stored counts as a top. Example: deleting level 7 (upper 3) with children 8 and 9 (upper 7)
    // gives one top.
    for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
        listsOfLevels.insert(it->second);
        if (!levels.contains(it->first))
            ++tops;
    }
    if (listsOfLevels.size() > 1)
        return fault(QStringLiteral("levels of more than one list"));
    // By now every stored level belongs to one list, which must be the stored list.
    if (!lists.isEmpty() && !listsOfLevels.isEmpty() && *listsOfLevels.cbegin() != lists.first())
        return fault(QStringLiteral("levels of another list than the deleted one"));
    // Without a list, the deleted levels must form one subtree with exactly one top.
    if (lists.isEmpty() && !levels.isEmpty() && tops != 1)
        return fault(QStringLiteral("%1 levels deleted on their own").arg(tops));
    if (!lists.isEmpty()) {
        for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
            // With a whole list deleted, every level's upper level must be 0 or a stored level.
            if (it->first != 0 && !levels.contains(it->first))
                return fault(QStringLiteral("level %1 of the deleted list hangs from a level not deleted").arg(it.key()));
        }
    }
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        // When levels or a list were deleted, items must belong to stored levels; with neither,
        // items were deleted alone.
        if (!levels.isEmpty() || !lists.isEmpty()) {
            if (!levels.contains(it.value()))
                return fault(QStringLiteral("item %1 of a level not deleted with it").arg(it.key()));
        }
    }
    // An item alone may be deleted only one at a time.
    if (lists.isEmpty() && levels.isEmpty() && items.size() > 1)
        fault(QStringLiteral("more than one item deleted on its own"));
}

void checkSupplierCodes(QSqlDatabase db, const Setup &setup, QStringList &broken)
{
    for (const qint64 listId : setup.importLists) {
        // Codes are compared across all levels of one import list, so the same code in two levels
        // of that list counts as a repeat.
        auto query = sql::query(db,
                                QStringLiteral("SELECT v.\"strCodice\", COUNT(*) FROM \"tblVociListini\" v JOIN \"tblLivelli\" l "
                                               "ON l.\"IDLivello\" = v.\"IDLivello\" WHERE l.\"IDListino\" = ? "
                                               "GROUP BY v.\"strCodice\" HAVING COUNT(*) > 1 ORDER BY 1"),
                                {listId});
        if (!query) {
            broken.append(query.error());
            // A failed query for one list is recorded and the next list is still checked.
            continue;
        }
        QStringList twice;
        while (query.value().next())
            twice.append(QStringLiteral("%1 (%2 times)").arg(query.value().value(0).toString()).arg(query.value().value(1).toInt()));
        if (!twice.isEmpty())
            broken.append(QStringLiteral("codes more than once in the supplier list %1: %2").arg(listId).arg(twice.join(QStringLiteral(", "))));
    }
}

} // namespace

std::optional<ExpectedPrices> expectedPrices(const QSqlRecord &item, const PriceTerms &terms)
{
    // Null cost or VAT means the row has no prices to expect.
    if (rows::isNull(item, QStringLiteral("curCosto")) || rows::isNull(item, QStringLiteral("curAliquotaIVA")))
        return std::nullopt;
    const std::optional<RepricedItem> priced =
        RepriceItem(rows::money(item, QStringLiteral("curCosto")), rows::money(item, QStringLiteral("curAliquotaIVA")),
                    rows::money(item, QStringLiteral("curRicaricoPercentuale")),
                    rows::money(item, QStringLiteral("curScontoPercentuale")), terms.rate,
                    RoundingRule::stored(rows::text(item, QStringLiteral("strArrotondamentoDelLivello"))));
    // When RepriceItem gives no result, there is nothing to compare.
    if (!priced)
        return std::nullopt;
    // The second price is accepted both as computed and as its two-decimal text read back, the
    // form the item dialog stores.
    return ExpectedPrices{priced->curRicaricoImporto,
                          priced->curScontoImporto,
                          priced->curPrezzoValutaBase,
                          {priced->curPrezzoValuta2, readMoney(twoDecimalText(priced->curPrezzoValuta2))}};
}

QStringList brokenRules(QSqlDatabase db, const Setup &setup)
{
    QStringList broken;
    // The order of the calls sets the order of the returned lines; each check runs whatever the
    // earlier ones found.
    checkIdentifiers(db, broken);
    checkOrphans(db, broken);
    checkPrices(db, broken);
    checkUndoStore(db, broken);
    checkSupplierCodes(db, setup, broken);
    return broken;
}

} // namespace brenzola::soak
