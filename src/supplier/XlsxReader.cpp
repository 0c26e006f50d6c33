#include "supplier/XlsxReader.h"

#include "core/LanguageStrings.h"
#include "core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace brenzola::supplier {

namespace {

// ---------------------------------------------------------------------------------------------
// Workbooks

// No sheet of a real price list comes near this; a larger part is a broken or hostile file,
// and it would otherwise all be held in memory.
constexpr zip_uint64_t largestPart = zip_uint64_t(maxSheetBytes);

QString partTooLarge(const QString &part)
{
    return uiText({"IMPORTAZIONE LISTINI", "Parte Troppo Grande"}).arg(part).arg(maxSheetBytes >> 20);
}

QString notAWorkbook(const QString &fileName, const QString &why)
{
    return uiText({"FILE DEI FORNITORI", "Non Cartella Di Lavoro"}).arg(fileName, why);
}

class ZipArchive {
public:
    ZipArchive() = default;
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;
    ~ZipArchive()
    {
        if (m_zip)
            zip_discard(m_zip);
    }

    // The reason it cannot be opened, or an empty text.
    QString open(const QString &path)
    {
        int code = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        if (m_zip)
            return {};
        switch (code) {
        case ZIP_ER_NOZIP:
            return uiText({"FILE DEI FORNITORI", "Non ZIP"});
        case ZIP_ER_INCONS:
            return uiText({"FILE DEI FORNITORI", "ZIP Danneggiato"});
        default: {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
            zip_error_fini(&error);
            return text;
        }
        }
    }

    bool contains(const QString &part) const
    {
        return zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }

    // Part names are compared blind to case, as the package format wants.
    Result<QByteArray> read(const QString &part) const
    {
        const QByteArray name = part.toUtf8();
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(m_zip, name.constData(), ZIP_FL_NOCASE, &stat) != 0)
            return Result<QByteArray>::failure(uiText({"FILE DEI FORNITORI", "Parte Mancante"}).arg(part));
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > largestPart)
            return Result<QByteArray>::failure(partTooLarge(part));

        const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen(m_zip, name.constData(), ZIP_FL_NOCASE),
                                                                      &zip_fclose);
        if (!file)
            return Result<QByteArray>::failure(
                QStringLiteral("%1: %2").arg(part, QString::fromLocal8Bit(zip_strerror(m_zip))));
        QByteArray bytes;
        char buffer[64 * 1024];
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
            if (n < 0)
                return Result<QByteArray>::failure(
                    QStringLiteral("%1: %2").arg(part, QString::fromLocal8Bit(zip_file_strerror(file.get()))));
            if (n == 0)
                break;
            if (zip_uint64_t(bytes.size()) + zip_uint64_t(n) > largestPart)
                return Result<QByteArray>::failure(partTooLarge(part));
            bytes.append(buffer, n);
        }
        return bytes;
    }

private:
    zip_t *m_zip = nullptr;
};

// A workbook's parts never declare a DTD. One that does is refused before anything in it is
// used, so no entity is ever expanded, however it nests.
QXmlStreamReader::TokenType nextToken(QXmlStreamReader &xml)
{
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
        xml.raiseError(uiText({"IMPORTAZIONE LISTINI", "DTD"}));
        return QXmlStreamReader::Invalid;
    }
    return token;
}

Status xmlStatus(const QXmlStreamReader &xml, const QString &part)
{
    if (xml.hasError())
        return Status::failure(uiText({"FILE DEI FORNITORI", "Parte Danneggiata"}).arg(part, xml.errorString()));
    return {};
}

QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// A relationship's target is relative to the folder of the part that names it, or to the
// package root when it starts with "/".
QString resolveTarget(const QString &sourcePart, const QString &target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    const QString folder = folderOf(sourcePart);
    return QDir::cleanPath(folder.isEmpty() ? target : folder + u'/' + target);
}

QString relationshipsPartOf(const QString &part)
{
    const QString folder = folderOf(part);
    const QString name = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + name + QStringLiteral(".rels");
}

struct Relationship {
    QString type;
    QString target; // resolved to a part name
};

// Relationships by id; a package without the relationships part simply has none.
Result<QHash<QString, Relationship>> readRelationships(const ZipArchive &zip, const QString &sourcePart)
{
    const QString part = relationshipsPartOf(sourcePart);
    QHash<QString, Relationship> relationships;
    if (!zip.contains(part))
        return relationships;
    const Result<QByteArray> bytes = zip.read(part);
    if (!bytes)
        return bytes.status();
    QXmlStreamReader xml(*bytes);
    while (nextToken(xml) != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (!xml.isStartElement() || xml.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (attributes.value(QLatin1String("TargetMode")) == u"External")
            continue;
        relationships.insert(attributes.value(QLatin1String("Id")).toString(),
                             {attributes.value(QLatin1String("Type")).toString(),
                              resolveTarget(sourcePart, attributes.value(QLatin1String("Target")).toString())});
    }
    if (const Status status = xmlStatus(xml, part); !status)
        return status;
    return relationships;
}

// Transitional and Strict workbooks name their relationship types under different roots;
// the last word is the same in both.
std::optional<Relationship> findByType(const QHash<QString, Relationship> &relationships, QStringView lastWord)
{
    for (const Relationship &relationship : relationships) {
        if (relationship.type.endsWith(u'/' + lastWord.toString()))
            return relationship;
    }
    return std::nullopt;
}

// Strings in a workbook escape characters XML cannot hold as "_xHHHH_" (Excel writes a
// carriage return in a cell as "_x000D_"), and a literal "_x" as "_x005F_x".
QString unescapeXstring(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const ushort code = QStringView(text).mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// An <si> or <is>: plain text, or rich-text runs whose texts join up. Phonetic guides
// (<rPh>) are readings, not part of the cell.
QString readStringItem(QXmlStreamReader &xml)
{
    QString text;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"t") {
            text += xml.readElementText();
        } else if (xml.name() == u"r") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"t")
                    text += xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return unescapeXstring(text);
}

Result<QStringList> readSharedStrings(const ZipArchive &zip, const QString &part)
{
    const Result<QByteArray> bytes = zip.read(part);
    if (!bytes)
        return bytes.status();
    QStringList strings;
    QXmlStreamReader xml(*bytes);
    while (nextToken(xml) != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (xml.isStartElement() && xml.name() == u"si")
            strings.append(readStringItem(xml));
    }
    if (const Status status = xmlStatus(xml, part); !status)
        return status;
    return strings;
}

// Only the positive-number section decides; quoted literals, escaped characters and
// bracketed colours, locales and conditions are not format letters. "m" alone is a month,
// but beside an hour or seconds it is minutes, and a time is no date.
bool isDateFormatCode(QStringView code)
{
    bool day = false, month = false, year = false, time = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i].toLower();
        if (c == u';') {
            break;
        } else if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            const QStringView inside = code.mid(i + 1, (close < 0 ? code.size() : close) - i - 1);
            // [h], [mm], [ss]: elapsed time
            bool elapsed = !inside.isEmpty();
            for (const QChar e : inside)
                elapsed = elapsed && QStringView(u"hHmMsS").contains(e);
            time = time || elapsed;
            i = close < 0 ? code.size() : close;
        } else if (c == u'd') {
            day = true;
        } else if (c == u'm') {
            month = true;
        } else if (c == u'y') {
            year = true;
        } else if (c == u'h' || c == u's') {
            time = true;
        }
    }
    return day || year || (month && !time);
}

struct ShownNumber {
    QString text;
    bool percent = false;
};

// The sections of a format code (positive; negative; zero; text), split at the ";"s that
// are not quoted or escaped.
QList<QStringView> formatSections(QStringView code)
{
    QList<QStringView> sections;
    qsizetype start = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == u'\\') {
            ++i;
        } else if (c == u';') {
            sections.append(code.mid(start, i - start));
            start = i + 1;
        }
    }
    sections.append(code.mid(start));
    return sections;
}

// A number as a spreadsheet shows it under its format, in the marks of the Italian
// interface: digit places ("00000" gives 123 as "00123"), decimals, grouping, percentages,
// quoted and escaped text and currency symbols. Exponents, fractions and anything with a
// letter of a date or time show the number plainly, as does General. A whole number never
// shows decimals it does not have.
ShownNumber showNumber(double value, const QString &code)
{
    ShownNumber shown;
    const QList<QStringView> sections = formatSections(code);
    QStringView section = sections.value(0);
    bool minus = value < 0;
    if (value < 0 && sections.size() > 1 && !sections.at(1).trimmed().isEmpty()) {
        section = sections.at(1);
        minus = false; // the negative section writes its own sign, or brackets
    } else if (value == 0 && sections.size() > 2) {
        section = sections.at(2);
    }
    const double magnitude = std::fabs(value);

    QString prefix;
    QString suffix;
    QString integerPlaces;   // "0", "#" and "?" before the decimal point
    QString fractionPlaces;  // … and after it
    bool point = false;
    bool grouping = false;
    bool general = section.trimmed().isEmpty() || section.trimmed().compare(u"General", Qt::CaseInsensitive) == 0;
    int thousands = 0;       // commas right after the last integer place divide by 1000 each
    const auto literal = [&](QStringView text) {
        (integerPlaces.isEmpty() && fractionPlaces.isEmpty() ? prefix : suffix) += text;
    };
    for (qsizetype i = 0; i < section.size() && !general; ++i) {
        const QChar c = section[i];
        const char16_t lower = c.toLower().unicode();
        if (c == u'"') {
            const qsizetype close = section.indexOf(u'"', i + 1);
            literal(section.mid(i + 1, (close < 0 ? section.size() : close) - i - 1));
            i = close < 0 ? section.size() : close;
        } else if (c == u'\\') {
            if (i + 1 < section.size())
                literal(section.mid(++i, 1));
        } else if (c == u'_') {
            ++i;
            literal(u" ");
        } else if (c == u'*') {
            ++i; // a fill to the cell's width
        } else if (c == u'[') {
            const qsizetype close = section.indexOf(u']', i + 1);
            const QStringView inside = section.mid(i + 1, (close < 0 ? section.size() : close) - i - 1);
            // [$€-410]: a currency symbol and its locale; colours and conditions show nothing
            if (inside.startsWith(u'$'))
                literal(inside.mid(1).left(inside.indexOf(u'-') < 0 ? inside.size() : inside.indexOf(u'-') - 1));
            i = close < 0 ? section.size() : close;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            if (thousands > 0 && !point)
                thousands = 0, grouping = true; // the commas stood between places
            (point ? fractionPlaces : integerPlaces) += c;
        } else if (c == u'.' && !point) {
            point = true;
        } else if (c == u',' && !point && !integerPlaces.isEmpty()) {
            ++thousands;
        } else if (c == u'%') {
            shown.percent = true;
            literal(u"%");
        } else if (c == u'@' || c == u'/' || lower == u'e' || lower == u'd' || lower == u'm' || lower == u'y'
                   || lower == u'h' || lower == u's' || lower == u'g' || lower == u'b') {
            general = true;
        } else {
            literal(section.mid(i, 1));
        }
    }
    if (general || (integerPlaces.isEmpty() && fractionPlaces.isEmpty())) {
        shown.percent = false;
        shown.text = plainNumberText(value);
        return shown;
    }

    double scaled = shown.percent ? magnitude * 100 : magnitude;
    for (int i = 0; i < thousands; ++i)
        scaled /= 1000;
    const QString digits = QString::number(scaled, 'f', int(fractionPlaces.size()));
    const qsizetype dot = digits.indexOf(u'.');
    QString whole = dot < 0 ? digits : digits.left(dot);
    QString fraction = dot < 0 ? QString() : digits.mid(dot + 1);
    if (whole == u"0")
        whole.clear();
    // Places of "0" always show a digit; "?" a blank; "#" only a digit there is.
    const qsizetype zeros = integerPlaces.count(u'0');
    const qsizetype blanks = integerPlaces.count(u'?');
    if (whole.size() < zeros)
        whole.prepend(QString(zeros - whole.size(), u'0'));
    if (whole.size() < zeros + blanks)
        whole.prepend(QString(zeros + blanks - whole.size(), u' '));
    if (grouping) {
        for (qsizetype at = whole.size() - 3; at > 0 && whole.at(at - 1).isDigit(); at -= 3)
            whole.insert(at, u'.');
    }
    // Trailing zeros in places of "#" or "?" are not shown.
    qsizetype kept = fraction.size();
    while (kept > 0 && fraction.at(kept - 1) == u'0' && fractionPlaces.at(kept - 1) != u'0')
        --kept;
    fraction.truncate(kept);
    const bool negative = minus && QString(digits).remove(u'0').remove(u'.').size() > 0;
    shown.text = (negative ? QStringLiteral("-") : QString()) + prefix + whole
        + (fraction.isEmpty() ? QString() : u',' + fraction) + suffix;
    return shown;
}

// The built-in number formats a cell may name by number alone; the others are dates, times,
// fractions and the accounting formats, which show a plain number no differently here.
QString builtInFormat(int id)
{
    switch (id) {
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 49:
        return QStringLiteral("@");
    default:
        return QString();
    }
}

struct CellStyle {
    bool date = false;
    QString format;   // the number format's code; empty for General
};

struct Styles {
    QList<CellStyle> cellStyles; // by cell style index (the "s" of a cell)
};

Result<Styles> readStyles(const ZipArchive &zip, const QString &part)
{
    const Result<QByteArray> bytes = zip.read(part);
    if (!bytes)
        return bytes.status();
    QHash<int, QString> customFormats;
    QList<int> formatOfStyle;
    QXmlStreamReader xml(*bytes);
    // Differential formats (<dxfs>) hold <numFmt>s too; only the list at the top counts.
    bool inNumFmts = false;
    bool inCellXfs = false;
    while (nextToken(xml) != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmts") {
                inNumFmts = true;
            } else if (inNumFmts && xml.name() == u"numFmt") {
                customFormats.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                                     xml.attributes().value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == u"xf") {
                formatOfStyle.append(xml.attributes().value(QLatin1String("numFmtId")).toInt());
            }
        } else if (xml.isEndElement()) {
            inNumFmts = inNumFmts && xml.name() != u"numFmts";
            inCellXfs = inCellXfs && xml.name() != u"cellXfs";
        }
    }
    if (const Status status = xmlStatus(xml, part); !status)
        return status;

    Styles styles;
    for (const int format : formatOfStyle) {
        const auto custom = customFormats.constFind(format);
        CellStyle style;
        if (custom != customFormats.cend()) {
            style.date = isDateFormatCode(*custom);
            style.format = *custom;
        } else {
            // 14–17 are dates, 18–21 times and 22 a date with a time, in every language of Excel.
            style.date = format >= 14 && format <= 22;
            style.format = builtInFormat(format);
        }
        styles.cellStyles.append(style);
    }
    return styles;
}

// Serial day numbers count from 1 = 1 January 1900, with Lotus 1-2-3's 29 February 1900
// as day 60, or from 0 = 1 January 1904 in workbooks made on old Macs. The time of day is
// dropped.
std::optional<QString> dateText(double serial, bool from1904)
{
    constexpr double lastDay = 2958465; // 31 December 9999
    if (!(serial >= 1) || serial > lastDay)
        return std::nullopt;
    const qint64 day = qint64(std::floor(serial));
    QDate date;
    if (from1904)
        date = QDate(1904, 1, 1).addDays(day);
    else if (day == 60)
        return QStringLiteral("29/02/1900");
    else
        date = (day < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30)).addDays(day);
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// Column index (0 = A) of a reference such as "C5"; -1 when it has none or lies past XFD.
int columnOf(QStringView reference)
{
    int column = 0;
    qsizetype letters = 0;
    for (const QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        column = column * 26 + (u - u'A' + 1);
        if (column > maxColumns)
            return -1;
        ++letters;
    }
    return letters == 0 ? -1 : column - 1;
}

struct SheetContext {
    QStringList sharedStrings;
    Styles styles;
    bool from1904 = false;
};

Result<Cell> cellOf(QStringView type, const QString &value, const QString &inlineText, int style,
                    const SheetContext &context)
{
    Cell cell;
    if (type == u"inlineStr") {
        cell.text = inlineText;
        return cell;
    }
    if (value.isEmpty())
        return cell;
    if (type == u"s") {
        bool ok = false;
        const int index = value.toInt(&ok);
        if (!ok || index < 0 || index >= context.sharedStrings.size())
            return Result<Cell>::failure(uiText({"FILE DEI FORNITORI", "Testo Mancante"}));
        cell.text = context.sharedStrings.at(index);
    } else if (type == u"str") {
        cell.text = unescapeXstring(value);
    } else if (type == u"b") {
        cell.text = value.trimmed() == u"1" ? QStringLiteral("VERO") : QStringLiteral("FALSO");
    } else if (type == u"e") {
        cell.text = value;
    } else if (type == u"d") {
        const QDateTime moment = QDateTime::fromString(value, Qt::ISODate);
        cell.text = moment.isValid() ? moment.date().toString(QStringLiteral("dd/MM/yyyy")) : value;
    } else {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number)) {
            cell.text = value;
            return cell;
        }
        const CellStyle *cellStyle =
            style >= 0 && style < context.styles.cellStyles.size() ? &context.styles.cellStyles.at(style) : nullptr;
        if (cellStyle && cellStyle->date) {
            if (const auto date = dateText(number, context.from1904)) {
                cell.text = *date;
                return cell;
            }
        }
        const ShownNumber shown = showNumber(number, cellStyle ? cellStyle->format : QString());
        cell.isNumber = true;
        cell.text = shown.text;
        cell.number = shown.percent ? number * 100 : number;
    }
    return cell;
}

Status readSheet(const QByteArray &bytes, const QString &part, const SheetContext &context, Table &table)
{
    QXmlStreamReader xml(bytes);
    int rowNumber = 0;
    qint64 cellCount = 0;
    while (nextToken(xml) != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (!xml.isStartElement() || xml.name() != u"row")
            continue;
        // Writers may leave out the row and cell references; then each follows the last.
        bool numbered = false;
        const int declared = xml.attributes().value(QLatin1String("r")).toInt(&numbered);
        rowNumber = numbered ? declared : rowNumber + 1;
        if (rowNumber < 1 || rowNumber > maxRows)
            return Status::failure(uiText({"IMPORTAZIONE LISTINI", "Riga Oltre"})
                                       .arg(xml.attributes().value(QLatin1String("r")).toString())
                                       .arg(maxRows));

        Row row;
        row.line = rowNumber;
        int nextColumn = 0;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"c") {
                xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes attributes = xml.attributes();
            const QStringView reference = attributes.value(QLatin1String("r"));
            const int column = reference.isEmpty() ? nextColumn : columnOf(reference);
            if (column < 0 || column >= maxColumns) {
                const QString where = reference.isEmpty() ? QString::number(column + 1) : reference.toString();
                return Status::failure(uiText({"IMPORTAZIONE LISTINI", "Cella Oltre"}).arg(where).arg(maxColumns));
            }
            const QString type = attributes.value(QLatin1String("t")).toString();
            bool styled = false;
            const int style = attributes.value(QLatin1String("s")).toInt(&styled);

            QString value;
            QString inlineText;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"v")
                    value = xml.readElementText();
                else if (xml.name() == u"is")
                    inlineText = readStringItem(xml);
                else
                    xml.skipCurrentElement(); // formulas: their value is in <v>
            }
            Result<Cell> read = cellOf(type, value, inlineText, styled ? style : -1, context);
            if (!read)
                return read.status();
            nextColumn = column + 1;
            Cell cell = std::move(read).value();
            // A styled but empty cell must not widen the row: rows end at their last value,
            // and a cell far to the right costs no more than one beside the first.
            if (cell.text.isEmpty() && !cell.isNumber)
                continue;
            cell.column = column;
            if (row.cells.isEmpty() || row.cells.constLast().column < column) {
                row.cells.append(std::move(cell));
                ++cellCount;
            } else {
                const auto at = std::lower_bound(row.cells.begin(), row.cells.end(), column,
                                                 [](const Cell &c, int col) { return c.column < col; });
                if (at->column == column) {
                    *at = std::move(cell);
                } else {
                    row.cells.insert(at, std::move(cell));
                    ++cellCount;
                }
            }
            if (cellCount > maxCells)
                return Status::failure(uiText({"IMPORTAZIONE LISTINI", "Troppe Celle"}).arg(maxCells));
        }
        if (!row.cells.isEmpty()) {
            if (table.rows.size() >= maxRows)
                return Status::failure(uiText({"IMPORTAZIONE LISTINI", "Troppe Righe"}).arg(maxRows));
            table.rows.append(std::move(row));
        }
    }
    return xmlStatus(xml, part);
}

struct FirstSheet {
    QString part;
    bool from1904 = false;
};

Result<FirstSheet> findFirstSheet(const ZipArchive &zip, const QString &workbookPart,
                                  const QHash<QString, Relationship> &relationships)
{
    const Result<QByteArray> bytes = zip.read(workbookPart);
    if (!bytes)
        return bytes.status();

    QString firstId;
    bool from1904 = false;
    QXmlStreamReader xml(*bytes);
    while (nextToken(xml) != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"workbookPr") {
            const QStringView flag = xml.attributes().value(QLatin1String("date1904"));
            from1904 = flag == u"1" || flag == u"true";
        } else if (xml.name() == u"sheet" && firstId.isEmpty()) {
            // r:id, under whichever namespace the workbook's flavour uses
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
                    firstId = attribute.value().toString();
            }
            if (firstId.isEmpty())
                return Result<FirstSheet>::failure(uiText({"FILE DEI FORNITORI", "Foglio Senza Parte"}));
        }
    }
    if (const Status status = xmlStatus(xml, workbookPart); !status)
        return status;
    if (firstId.isEmpty())
        return Result<FirstSheet>::failure(uiText({"FILE DEI FORNITORI", "Nessun Foglio"}));
    const auto sheet = relationships.constFind(firstId);
    if (sheet == relationships.cend())
        return Result<FirstSheet>::failure(uiText({"FILE DEI FORNITORI", "Foglio Senza Parte"}));
    if (!sheet->type.endsWith(QLatin1String("/worksheet")))
        return Result<FirstSheet>::failure(uiText({"FILE DEI FORNITORI", "Non Foglio Di Lavoro"}));
    return FirstSheet{sheet->target, from1904};
}

} // namespace

Result<Table> readWorkbook(const QString &path, const QString &fileName)
{
    const auto failure = [&](const QString &why) { return Result<Table>::failure(notAWorkbook(fileName, why)); };

    ZipArchive zip;
    if (const QString why = zip.open(path); !why.isEmpty())
        return failure(why);

    QString workbookPart = QStringLiteral("xl/workbook.xml");
    const Result<QHash<QString, Relationship>> root = readRelationships(zip, QString());
    if (!root)
        return failure(root.error());
    if (const auto document = findByType(*root, u"officeDocument"))
        workbookPart = document->target;
    if (!zip.contains(workbookPart))
        return failure(uiText({"FILE DEI FORNITORI", "Parte Mancante"}).arg(workbookPart));

    const Result<QHash<QString, Relationship>> relationships = readRelationships(zip, workbookPart);
    if (!relationships)
        return failure(relationships.error());
    const Result<FirstSheet> sheet = findFirstSheet(zip, workbookPart, *relationships);
    if (!sheet)
        return failure(sheet.error());

    SheetContext context;
    context.from1904 = sheet->from1904;
    if (const auto strings = findByType(*relationships, u"sharedStrings")) {
        const Result<QStringList> shared = readSharedStrings(zip, strings->target);
        if (!shared)
            return failure(shared.error());
        context.sharedStrings = *shared;
    }
    if (const auto stylesPart = findByType(*relationships, u"styles")) {
        const Result<Styles> styles = readStyles(zip, stylesPart->target);
        if (!styles)
            return failure(styles.error());
        context.styles = *styles;
    }

    const Result<QByteArray> bytes = zip.read(sheet->part);
    if (!bytes)
        return failure(bytes.error());
    Table table;
    if (const Status status = readSheet(*bytes, sheet->part, context, table); !status)
        return failure(status.error());
    return table;
}

} // namespace brenzola::supplier
