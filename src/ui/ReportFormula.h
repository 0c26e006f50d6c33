#pragma once

#include "core/Result.h"
#include "core/Schema.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QtGlobal>

#include <functional>
#include <string_view>

namespace brenzola::report {

// One condition of a selection formula, "{table.field} = number". The table and the column
// point into the schema's own constants, so every name that reaches SQL comes from the code
// and never from the text of the formula.
struct Condition {
    const TableDef *table = nullptr;
    const ColumnDef *column = nullptr;
    qint64 number = 0;   // the number as written in the formula

    QString tableName() const;
    QString columnName() const;
    // The value compared in the database: money columns keep ten-thousandths, so
    // "{tblVociListini.curCosto} = 5" means an amount of 5,0000.
    qint64 storedValue() const;
};

// A selection formula as the callers write it: conditions joined with "And".
struct Formula {
    QList<Condition> conditions;

    bool usesOnly(std::string_view tableName) const;
    QList<Condition> conditionsOn(std::string_view tableName) const;
};

// Reads a formula strictly: "{table.field} = number", several joined by the keyword And
// (any letter case, any blanks around the parts). The table and field must exist in the
// schema, and the field must hold a number (an identifier or an amount); the number is a
// whole decimal number, a minus sign allowed. Anything else — other operators, Or,
// parentheses, quoted texts, unknown names, text after the last condition, an empty
// formula — is refused with a message that names what is wrong and where.
Result<Formula> parseFormula(const QString &text);

// The conditions as a WHERE text: quoted names, one "?" per value, joined with AND. The
// qualifier gives the prefix of each table's columns in a query that joins several tables
// (an alias followed by "."); without one the names stand alone.
struct SqlFilter {
    QString where;
    QVariantList values;
};
using TableQualifier = std::function<QString(std::string_view tableName)>;
SqlFilter sqlFilter(const QList<Condition> &conditions, const TableQualifier &qualifier = {});

} // namespace brenzola::report
