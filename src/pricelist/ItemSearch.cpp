/*
 * Builds one parameterised SELECT over tblVociListini from the search window's fields, runs it,
 * and returns the matches sorted by code. Two local lambdas each add a WHERE condition and its
 * bound value together, so the values stay in the order of the placeholders.
 */
#include "pricelist/ItemSearch.h"
#include "core/Database.h"

#include "core/LanguageStrings.h"
#include "core/Money.h"
#include "core/Schema.h"
#include "ui/ReadingOrder.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <algorithm>

namespace brenzola::itemsearch {

namespace {

QString q(std::string_view name)
{
    return schema::quoted(name);
}

} // namespace

Result<QList<FoundItem>> search(QSqlDatabase db, const Criteria &criteria)
{
    QStringList conditions;
    QVariantList values;
    const auto text = [&](std::string_view column, const QString &typed) {
        if (typed.isEmpty()) {
            // An empty text field still adds a condition, so the WHERE clause is never empty and
            // items with a blank code or description are never found.
            conditions.append(QStringLiteral("%1 <> ''").arg(q(column)));
        } else {
            conditions.append(QStringLiteral("%1 = ?").arg(q(column)));
            values.append(typed);
        }
    };
    const auto amount = [&](std::string_view column, const QString &typed, UiString caption) -> Status {
        if (typed.isEmpty())
            return {};
        const std::optional<Money> value = parseMoney(typed);
        if (!value)
            return Status::failure(uiText({"FINESTRE DEI LISTINI", "Numero Non Valido"})
                                       .arg(typed, StripAmpersand(uiText(caption))));
        conditions.append(QStringLiteral("%1 = ?").arg(q(column)));
        // The value bound is the parsed amount's integer units, not the typed text.
        values.append(value->units());
        return {};
    };
    text("strCodice", criteria.code);
    text("strDescrizione", criteria.description);
    // The braced list evaluates all three amounts in order, so a failure reports the first bad one
    // in the order VAT, markup, discount.
    for (const Status &s : {amount("curAliquotaIVA", criteria.vatRate, {"FINESTRA VOCI LISTINO", "Aliquota IVA"}),
                            amount("curRicaricoPercentuale", criteria.markup, {"FINESTRA VOCI LISTINO", "Ricarico"}),
                            amount("curScontoPercentuale", criteria.discount, {"FINESTRA VOCI LISTINO", "Sconto"})}) {
        if (!s)
            return s;
    }

    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5")
                            .arg(q("IDVoceListino"), q("strCodice"), q("strDescrizione"), q("tblVociListini"),
                                 conditions.join(QStringLiteral(" AND ")));
    if (!query.prepare(sql))
        return Result<QList<FoundItem>>::failure(database::errorText(query));
    // Values bind by position, in the same order as the '?' placeholders in conditions.
    for (const QVariant &value : std::as_const(values))
        query.addBindValue(value);
    if (!query.exec())
        return Result<QList<FoundItem>>::failure(database::errorText(query));
    QList<FoundItem> found;
    while (query.next())
        found.append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString()});

    // The SQL has no ORDER BY, so the order comes from here: by code, with ties broken by
    // ascending id.
    const ReadingOrder order;
    std::sort(found.begin(), found.end(),
              [&order](const FoundItem &a, const FoundItem &b) { return order(a.code, a.id, b.code, b.id); });
    return found;
}

} // namespace brenzola::itemsearch
