/*
 * Parses a filter formula made of one or more conditions of the form {table.field} = whole number,
 * joined by "and", into a Formula, and turns its conditions into a parameterized SQL WHERE clause.
 * Parser reads the text once with the cursor m_pos: parse asks parseCondition for each condition,
 * which reads the field and then calls parseNumber, and expectAnd reads the joining word. Each
 * table and field is looked up in the schema as it is read, so a returned Formula points only at
 * existing numeric columns. Any failure stops the whole parse with a Status whose message wraps a
 * specific detail in the "Formula Non Valida" text.
 */
#include "ui/ReportFormula.h"

#include "core/LanguageStrings.h"

#include <QByteArray>

#include <limits>
#include <optional>

namespace brenzola::report {

namespace {

// Only these types can stand in a condition; the return after the switch covers values outside the
// enumeration.
bool holdsNumber(ColumnType type)
{
    switch (type) {
    case ColumnType::FreeId:
    case ColumnType::Counter:
    case ColumnType::CopyId:
    case ColumnType::Reference:
    case ColumnType::Money:
        return true;
    case ColumnType::Text:
    case ColumnType::Choice:
    case ColumnType::Bool:
    case ColumnType::Date:
    case ColumnType::Blob:
        return false;
    }
    return false;
}

// Decides the accepted range in parseNumber: every numeric type but Money is held to 32 bits.
bool isIdentifier(ColumnType type)
{
    return type != ColumnType::Money;
}

// Only ASCII letters count, so a word like "and" written with letters from another script is not
// taken as the keyword.
bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Keeps a reference to the text, so the string must outlive the parser; parseFormula builds and
// uses it within one call.
class Parser {
public:
    explicit Parser(const QString &text) : m_text(text) {}

    // A text of blanks alone fails. After each condition the text must either end or continue with
    // "and" and another condition.
    Result<Formula> parse()
    {
        skipBlanks();
        if (atEnd())
            return fail(uiText({"REPORT E ANTEPRIMA", "Formula Vuota"}));
        Formula formula;
        for (;;) {
            Result<Condition> condition = parseCondition();
            if (!condition)
                return condition.status();
            formula.conditions.append(condition.value());
            skipBlanks();
            if (atEnd())
                return formula;
            if (Status s = expectAnd(); !s)
                return s;
            skipBlanks();
        }
    }

private:
    Result<Condition> parseCondition()
    {
        if (Status s = refuseParenthesis(); !s)
            return s;
        if (peek() != u'{') {
            return fail(uiText({"REPORT E ANTEPRIMA", "Atteso Campo"})
                            .arg(position())
                            .arg(found()));
        }
        // The reference runs to the first '}' after the '{'; positions in messages count from 1,
        // hence open + 1.
        const qsizetype open = m_pos;
        const qsizetype close = m_text.indexOf(u'}', open + 1);
        if (close < 0)
            return fail(uiText({"REPORT E ANTEPRIMA", "Campo Non Chiuso"}).arg(open + 1));
        const QString reference = m_text.mid(open + 1, close - open - 1);
        m_pos = close + 1;

        // The same name typed on another keyboard may arrive with the accent as a separate
        // character; the schema spells it composed.
        const QString normalized = reference.normalized(QString::NormalizationForm_C);
        const qsizetype dot = normalized.indexOf(u'.');
        // Exactly one dot is required: "T.f" passes, while "f" and "a.b.c" fail.
        if (dot < 0 || normalized.indexOf(u'.', dot + 1) >= 0)
            return fail(
                uiText({"REPORT E ANTEPRIMA", "Senza Punto"}).arg(reference));
        const QString tableName = normalized.left(dot);
        const QString fieldName = normalized.mid(dot + 1);

        const QByteArray tableUtf8 = tableName.toUtf8();
        const TableDef *table = schema::table(std::string_view(tableUtf8.constData(), size_t(tableUtf8.size())));
        if (!table)
            return fail(uiText({"REPORT E ANTEPRIMA", "Tabella Inesistente"}).arg(tableName));
        const QByteArray fieldUtf8 = fieldName.toUtf8();
        const std::string_view field(fieldUtf8.constData(), size_t(fieldUtf8.size()));
        const ColumnDef *column = nullptr;
        // The loop has no break, so if two columns shared a name the last one would be used.
        for (const ColumnDef &c : table->columns) {
            if (c.name == field)
                column = &c;
        }
        if (!column)
            return fail(uiText({"REPORT E ANTEPRIMA", "Campo Inesistente"}).arg(tableName, fieldName));
        if (!holdsNumber(column->type)) {
            return fail(uiText({"REPORT E ANTEPRIMA", "Campo Non Numerico"})
                            .arg(tableName, fieldName));
        }

        skipBlanks();
        if (Status s = refuseParenthesis(); !s)
            return s;
        // A single '=' is required; "==" is refused here rather than read as '=' followed by a
        // stray '='.
        if (peek() != u'=' || peekAt(1) == u'=') {
            return fail(uiText({"REPORT E ANTEPRIMA", "Atteso Uguale"})
                            .arg(reference)
                            .arg(position())
                            .arg(found()));
        }
        ++m_pos;
        skipBlanks();

        Result<qint64> number = parseNumber(*column, tableName, fieldName);
        if (!number)
            return number.status();
        return Condition{table, column, number.value()};
    }

    Result<qint64> parseNumber(const ColumnDef &column, const QString &tableName, const QString &fieldName)
    {
        if (Status s = refuseParenthesis(); !s)
            return s;
        const qsizetype start = m_pos;
        qsizetype end = start;
        // An optional leading minus, then ASCII digits.
        if (end < m_text.size() && m_text.at(end) == u'-')
            ++end;
        while (end < m_text.size() && isAsciiDigit(m_text.at(end)))
            ++end;
        // Everything else that could be meant as part of the number is read with it, so that
        // "1.5", "12abc" or "0x10" are refused as a whole instead of half-read; only the
        // keyword may follow the digits without a blank ("5And{…}").
        if (!gluedAnd(end)) {
            while (end < m_text.size() && (m_text.at(end).isLetterOrNumber() || m_text.at(end) == u'.'
                                           || m_text.at(end) == u',' || m_text.at(end) == u'_'))
                ++end;
        }
        const QString token = m_text.mid(start, end - start);
        // At least one digit must follow the sign, so "" and "-" are refused.
        const qsizetype firstDigit = token.startsWith(u'-') ? 1 : 0;
        bool digitsOnly = token.size() > firstDigit;
        for (qsizetype i = firstDigit; i < token.size(); ++i)
            digitsOnly = digitsOnly && isAsciiDigit(token.at(i));
        // The message quotes the whole token or, when nothing was read, what stands at the cursor.
        if (!digitsOnly) {
            return fail(uiText({"REPORT E ANTEPRIMA", "Atteso Numero"})
                            .arg(start + 1)
                            .arg(token.isEmpty() ? found() : QStringLiteral("«%1»").arg(token)));
        }
        m_pos = end;

        bool ok = false;
        const qint64 value = token.toLongLong(&ok);
        // The Money bound is the 64-bit limit divided by 10000 (922337203685477 at the top), so
        // the scaling in storedValue cannot overflow. A number too long for 64 bits makes
        // toLongLong report failure, and it is refused by this same check.
        const bool inRange = ok && (isIdentifier(column.type)
                                        ? value >= std::numeric_limits<qint32>::min()
                                              && value <= std::numeric_limits<qint32>::max()
                                        : value >= std::numeric_limits<qint64>::min() / 10000
                                              && value <= std::numeric_limits<qint64>::max() / 10000);
        if (!inRange) {
            return fail(uiText({"REPORT E ANTEPRIMA", "Numero Fuori Intervallo"})
                            .arg(token, tableName, fieldName));
        }
        return value;
    }

    Status expectAnd()
    {
        if (Status s = refuseParenthesis(); !s)
            return s;
        // Reads a run of ASCII letters and compares it ignoring case, so "AND" and "And" are both
        // accepted.
        qsizetype end = m_pos;
        while (end < m_text.size() && isAsciiLetter(m_text.at(end)))
            ++end;
        const QString word = m_text.mid(m_pos, end - m_pos);
        if (word.compare(QLatin1String("and"), Qt::CaseInsensitive) == 0) {
            m_pos = end;
            skipBlanks();
            // A trailing "and" with nothing after it is refused.
            if (atEnd())
                return fail(uiText({"REPORT E ANTEPRIMA", "Manca Condizione"}).arg(word));
            return {};
        }
        // "or" gets its own message saying only "and" is allowed.
        if (word.compare(QLatin1String("or"), Qt::CaseInsensitive) == 0) {
            return fail(uiText({"REPORT E ANTEPRIMA", "Solo And"})
                            .arg(word)
                            .arg(position()));
        }
        return fail(uiText({"REPORT E ANTEPRIMA", "Testo In Piu"})
                        .arg(position())
                        .arg(found()));
    }

    // "and" counts only when no letter, digit or underscore follows it. For "5And{…}" the number
    // stops after 5, while "5andx" is read as one token and refused.
    bool gluedAnd(qsizetype at) const
    {
        const QStringView rest = QStringView(m_text).mid(at);
        return rest.startsWith(QLatin1String("and"), Qt::CaseInsensitive)
               && (rest.size() == 3 || !(rest.at(3).isLetterOrNumber() || rest.at(3) == u'_'));
    }

    // Checked before each expected element, so a parenthesis gets its own message instead of a
    // generic one.
    Status refuseParenthesis()
    {
        if (peek() == u'(' || peek() == u')') {
            return fail(uiText({"REPORT E ANTEPRIMA", "Parentesi"}).arg(position()));
        }
        return {};
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return peekAt(0); }
    QChar peekAt(qsizetype offset) const
    {
        // Past the end this returns a null QChar, which matches none of the characters the parser
        // tests for.
        return m_pos + offset < m_text.size() ? m_text.at(m_pos + offset) : QChar();
    }
    qsizetype position() const { return m_pos + 1; }

    // What stands at the current place, as a message quotes it.
    QString found() const
    {
        if (atEnd())
            return uiText({"REPORT E ANTEPRIMA", "Fine Formula"});
        // Shows at most 20 characters with blanks simplified, and adds an ellipsis when more text
        // follows.
        constexpr qsizetype shown = 20;
        QString rest = m_text.mid(m_pos, shown).simplified();
        if (m_text.size() - m_pos > shown)
            rest += u'…';
        return QStringLiteral("«%1»").arg(rest);
    }

    QString message(const QString &detail) const
    {
        return uiText({"REPORT E ANTEPRIMA", "Formula Non Valida"}).arg(detail);
    }

    Status fail(const QString &detail) const { return Status::failure(message(detail)); }

    const QString &m_text;
    qsizetype m_pos = 0;
};

} // namespace

QString Condition::tableName() const
{
    return schema::name(table->name);
}

QString Condition::columnName() const
{
    return schema::name(column->name);
}

qint64 Condition::storedValue() const
{
    // Money is stored scaled by 10000, so "= 5" on a Money column compares against 50000.
    return column->type == ColumnType::Money ? number * 10000 : number;
}

bool Formula::usesOnly(std::string_view tableName) const
{
    // True when there are no conditions.
    for (const Condition &condition : conditions) {
        if (condition.table->name != tableName)
            return false;
    }
    return true;
}

QList<Condition> Formula::conditionsOn(std::string_view tableName) const
{
    QList<Condition> result;
    for (const Condition &condition : conditions) {
        if (condition.table->name == tableName)
            result.append(condition);
    }
    return result;
}

Result<Formula> parseFormula(const QString &text)
{
    return Parser(text).parse();
}

// Each condition becomes "prefix + quoted column = ?", and its stored value is appended in the
// same order as the placeholders. Without a qualifier the columns are left unqualified. An empty
// list gives an empty clause and no values.
SqlFilter sqlFilter(const QList<Condition> &conditions, const TableQualifier &qualifier)
{
    SqlFilter filter;
    QStringList parts;
    for (const Condition &condition : conditions) {
        const QString prefix = qualifier ? qualifier(condition.table->name) : QString();
        parts.append(prefix + schema::quoted(condition.column->name) + QStringLiteral(" = ?"));
        filter.values.append(QVariant::fromValue(condition.storedValue()));
    }
    filter.where = parts.join(QStringLiteral(" AND "));
    return filter;
}

} // namespace brenzola::report
