#include "supplier/CsvReader.h"

#include "core/Cp1252.h"
#include "core/LanguageStrings.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

namespace brenzola::supplier {

namespace {

// ---------------------------------------------------------------------------------------------
// Text files

struct Records {
    QList<Row> rows;
    QList<qsizetype> fieldCounts; // by row, blank fields included: how the separator is judged
    int unclosedQuoteLine = 0;    // 0: every quote was closed
    QString tooLarge;             // why the text holds more than a table may
};

bool isDefusingMark(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// A text a spreadsheet would take for a formula once the apostrophes before it were gone:
// one apostrophe more in the file keeps it text, and one less on reading gives it back.
bool needsApostrophe(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'\'')
        ++i;
    return i < text.size() && isDefusingMark(text[i]);
}

// Splits text into records with one separator. Stops after maxRecords non-blank records
// when maxRecords > 0, which is how the separator is tried out on the head of a file.
Records splitRecords(QStringView text, QChar separator, qsizetype maxRecords = 0)
{
    Records out;
    const qsizetype size = text.size();
    qsizetype i = 0;
    int line = 1;
    qint64 cellCount = 0;

    // One line end, CR LF, LF or a lone CR (classic Mac exports), counted as one line.
    const auto skipLineEnd = [&] {
        i += (text[i] == u'\r' && i + 1 < size && text[i + 1] == u'\n') ? 2 : 1;
        ++line;
    };

    while (i < size && (maxRecords <= 0 || out.rows.size() < maxRecords)) {
        Row row;
        row.line = line;
        qsizetype fields = 0;
        QString field;
        bool atFieldStart = true;
        const auto endField = [&] {
            // A spreadsheet's ";;;;" after the last value is no cell at all.
            if (!field.isEmpty()) {
                if (field.front() == u'\'' && needsApostrophe(QStringView(field).mid(1)))
                    field.remove(0, 1);
                row.cells.append({int(fields), false, field, 0});
            }
            field.clear();
            ++fields;
        };
        while (i < size) {
            const QChar c = text[i];
            if (atFieldStart && c == u'"') {
                const int quoteLine = line;
                ++i;
                bool closed = false;
                while (i < size) {
                    const QChar q = text[i];
                    if (q == u'"') {
                        if (i + 1 < size && text[i + 1] == u'"') {
                            field += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (q == u'\r' || q == u'\n') {
                        // A description typed with line breaks in a spreadsheet: the same
                        // "\n" whichever system wrote the file.
                        field += u'\n';
                        skipLineEnd();
                        continue;
                    }
                    field += q;
                    ++i;
                }
                if (!closed) {
                    out.unclosedQuoteLine = quoteLine;
                    return out;
                }
                // Whatever follows the closing quote up to the separator joins the field, as
                // spreadsheets read `"12" pollici`.
                atFieldStart = false;
                continue;
            }
            atFieldStart = false;
            if (c == separator) {
                endField();
                atFieldStart = true;
                ++i;
                if (fields >= maxColumns) {
                    // Trying out a separator needs no more than this to tell it is wrong.
                    if (maxRecords <= 0)
                        out.tooLarge = uiText({"IMPORTAZIONE LISTINI", "Troppe Colonne"}).arg(row.line).arg(maxColumns);
                    else
                        out.fieldCounts.append(fields);
                    return out;
                }
            } else if (c == u'\r' || c == u'\n') {
                skipLineEnd();
                break;
            } else {
                field += c;
                ++i;
            }
        }
        endField();
        // Spreadsheets save the rows they think are in use as ";;;;", so a record of empty
        // fields is as blank as an empty line.
        if (row.cells.isEmpty())
            continue;
        if (maxRecords <= 0) {
            if (out.rows.size() >= maxRows) {
                out.tooLarge = uiText({"IMPORTAZIONE LISTINI", "Troppe Righe"}).arg(maxRows);
                return out;
            }
            cellCount += row.cells.size();
            if (cellCount > maxCells) {
                out.tooLarge = uiText({"IMPORTAZIONE LISTINI", "Troppe Celle"}).arg(maxCells);
                return out;
            }
        } else {
            out.fieldCounts.append(fields);
        }
        out.rows.append(std::move(row));
    }
    return out;
}

constexpr std::array<char16_t, 4> separators = {u';', u',', u'\t', u'|'};

// The separator under which most of the first records have the same number of fields
// (more than one); between equally consistent ones, the one giving more fields. A file of
// one column keeps ";", what Italian spreadsheets write.
QChar detectSeparator(QStringView text)
{
    constexpr qsizetype sampleSize = 20;
    QChar best = QChar(separators.front());
    int bestAgreeing = 0;
    qsizetype bestWidth = 1;
    for (const char16_t candidate : separators) {
        const Records sample = splitRecords(text, QChar(candidate), sampleSize);
        QHash<qsizetype, int> widths;
        for (const qsizetype fields : sample.fieldCounts)
            ++widths[fields];
        int agreeing = 0;
        qsizetype width = 1;
        for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
            if (it.value() > agreeing || (it.value() == agreeing && it.key() > width)) {
                agreeing = it.value();
                width = it.key();
            }
        }
        if (width < 2)
            continue;
        if (agreeing > bestAgreeing || (agreeing == bestAgreeing && width > bestWidth)) {
            best = QChar(candidate);
            bestAgreeing = agreeing;
            bestWidth = width;
        }
    }
    return best;
}

QString decodeText(const QByteArray &bytes, QString &encoding)
{
    // Excel's "Unicode text" export: UTF-16 with its byte-order mark, tab-separated.
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        encoding = QStringLiteral("UTF-16");
        QStringDecoder decoder(QStringConverter::Utf16);
        return decoder(bytes);
    }
    // Windows-1252 text with accents or "€" is almost never valid UTF-8 by accident, while
    // every ASCII file reads the same either way.
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError()) {
        encoding = QStringLiteral("UTF-8");
        return text;
    }
    encoding = QStringLiteral("Windows-1252");
    return cp1252::decode(bytes);
}

} // namespace

Result<Table> readText(const QByteArray &bytes)
{
    Table table;
    const QString text = decodeText(bytes, table.encoding);
    table.separator = detectSeparator(text);
    Records records = splitRecords(text, table.separator);
    if (records.unclosedQuoteLine > 0)
        return Result<Table>::failure(
            uiText({"FILE DEI FORNITORI", "Virgolette Aperte"}).arg(records.unclosedQuoteLine));
    if (!records.tooLarge.isEmpty())
        return Result<Table>::failure(records.tooLarge);
    table.rows = std::move(records.rows);
    return table;
}

QString defusedCsvText(const QString &text)
{
    return needsApostrophe(text) ? u'\'' + text : text;
}

} // namespace brenzola::supplier
