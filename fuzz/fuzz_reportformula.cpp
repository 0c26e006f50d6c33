// The selection formula of the reports, read strictly. A formula that is read must give one
// parameter per condition, and must read the same when written again as callers write it.
#include "FuzzCheck.h"

#include "ui/ReportFormula.h"

#include <QStringList>

using namespace brenzola;
using namespace brenzola::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Result<Formula> parsed = parseFormula(QString::fromUtf8(fuzz::bytesOf(data, size)));
    if (!parsed) {
        FUZZ_CHECK(!parsed.error().isEmpty());
        return 0;
    }
    const QList<Condition> &conditions = parsed->conditions;
    FUZZ_CHECK(!conditions.isEmpty());

    const SqlFilter filter = sqlFilter(conditions, [](std::string_view) { return QStringLiteral("t."); });
    FUZZ_CHECK(filter.values.size() == conditions.size());
    FUZZ_CHECK(filter.where.count(u'?') == conditions.size());
    // Only the schema's names reach the statement, each quoted.
    FUZZ_CHECK(filter.where.count(u'"') == 2 * conditions.size());

    QStringList written;
    for (const Condition &c : conditions) {
        FUZZ_CHECK(c.table && c.column);
        written.append(QStringLiteral("{%1.%2} = %3").arg(c.tableName(), c.columnName()).arg(c.number));
    }
    const Result<Formula> again = parseFormula(written.join(QStringLiteral(" And ")));
    FUZZ_CHECK(again && again->conditions.size() == conditions.size());
    for (qsizetype i = 0; i < conditions.size(); ++i) {
        const Condition &a = conditions[i];
        const Condition &b = again->conditions[i];
        FUZZ_CHECK(a.table == b.table && a.column == b.column && a.number == b.number);
        FUZZ_CHECK(a.storedValue() == b.storedValue());
    }
    return 0;
}
