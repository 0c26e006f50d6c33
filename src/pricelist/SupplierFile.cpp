/*
 * Reads a supplier's price list file into a Table of non-blank rows, each with the line or sheet
 * row it came from. readFile picks the reader by suffix. For .csv and .txt, decodeText decodes the
 * text, detectSeparator chooses the separator and splitRecords splits it. An .xlsx goes through
 * libzip and QXmlStreamReader, following the package relationships to the workbook, its first
 * sheet, the shared strings and the styles. Failures come back as Italian messages that name the
 * file. The rest reads amounts, with decimalSeparatorOf settling a column's decimal mark for
 * parseNumber, and guessMapping matches heading words to fields.
 */
#include "pricelist/SupplierFile.h"

#include "core/Cp1252.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <array>
#include <cmath>
#include <memory>

namespace brenzola::supplier {

namespace {

// ---------------------------------------------------------------------------------------------
// Text files

struct Records {
    QList<QStringList> rows;
    // For each row, the 1-based line on which its record began; kept parallel to rows.
    QList<int> lines;
    int unclosedQuoteLine = 0; // 0: every quote was closed
};

// An empty list counts as blank too.
bool isBlank(const QStringList &fields)
{
    for (const QString &field : fields) {
        if (!field.isEmpty())
            return false;
    }
    return true;
}

// Splits text into records with one separator. Stops after maxRecords non-blank records
// when maxRecords > 0, which is how the separator is tried out on the head of a file.
Records splitRecords(QStringView text, QChar separator, qsizetype maxRecords = 0)
{
    Records out;
    const qsizetype size = text.size();
    // i walks the text. line counts physical lines, so a quoted line break moves it on while the
    // record keeps the line it began on.
    qsizetype i = 0;
    int line = 1;

    // One line end, CR LF, LF or a lone CR (classic Mac exports), counted as one line.
    const auto skipLineEnd = [&] {
        // In "a\r\nb", the CR jump passes over both characters to b. A CR at the end of the text,
        // or before anything but LF, is one line end by itself.
        i += (text[i] == u'\r' && i + 1 < size && text[i + 1] == u'\n') ? 2 : 1;
        ++line;
    };

    // Only kept rows count toward maxRecords; blank records do not.
    while (i < size && (maxRecords <= 0 || out.rows.size() < maxRecords)) {
        const int recordLine = line;
        QStringList fields;
        QString field;
        bool atFieldStart = true;
        while (i < size) {
            const QChar c = text[i];
            // A quote opens a quoted field only as its first character; anywhere else it is kept
            // as text, so a"b stays a"b.
            if (atFieldStart && c == u'"') {
                const int quoteLine = line;
                ++i;
                bool closed = false;
                while (i < size) {
                    const QChar q = text[i];
                    if (q == u'"') {
                        // Inside quotes a doubled quote is one literal quote: "a""b" gives a"b.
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
                // Gives up with the rows read so far and the line of the opening quote. readText
                // turns this into a failure, while a separator trial just sees fewer rows.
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
                fields.append(field);
                field.clear();
                atFieldStart = true;
                ++i;
            } else if (c == u'\r' || c == u'\n') {
                skipLineEnd();
                break;
            } else {
                field += c;
                ++i;
            }
        }
        // The last field is added even when empty: "a;" gives two fields. An empty line gives one
        // empty field, which is blank and dropped.
        fields.append(field);
        // Spreadsheets save the rows they think are in use as ";;;;", so a record of empty
        // fields is as blank as an empty line.
        if (!isBlank(fields)) {
            out.rows.append(fields);
            out.lines.append(recordLine);
        }
    }
    return out;
}

// The first candidate is also the answer when none fits.
constexpr std::array<char16_t, 4> separators = {u';', u',', u'\t', u'|'};

// The separator under which most of the first records have the same number of fields
// (more than one); between equally consistent ones, the one giving more fields. A file of
// one column keeps ";", what Italian spreadsheets write.
QChar detectSeparator(QStringView text)
{
    // Only the first 20 kept records of each trial are split.
    constexpr qsizetype sampleSize = 20;
    QChar best = QChar(separators.front());
    int bestAgreeing = 0;
    qsizetype bestWidth = 1;
    for (const char16_t candidate : separators) {
        const Records sample = splitRecords(text, QChar(candidate), sampleSize);
        QHash<qsizetype, int> widths;
        for (const QStringList &row : sample.rows)
            ++widths[row.size()];
        int agreeing = 0;
        qsizetype width = 1;
        // Picks the width that most sample rows share, and the wider one on a tie, so the
        // arbitrary QHash order cannot change the result. Under ";", rows of 3, 3, 3 and 1 fields
        // give 3 agreeing rows at width 3.
        for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
            if (it.value() > agreeing || (it.value() == agreeing && it.key() > width)) {
                agreeing = it.value();
                width = it.key();
            }
        }
        // A most common width of 1, or an empty sample, means the candidate hardly splits
        // anything, and it is passed over.
        if (width < 2)
            continue;
        // An exact tie with an earlier candidate keeps the earlier one, in the order of
        // separators.
        if (agreeing > bestAgreeing || (agreeing == bestAgreeing && width > bestWidth)) {
            best = QChar(candidate);
            bestAgreeing = agreeing;
            bestWidth = width;
        }
    }
    return best;
}

// Also records the decoding used in encoding, which readText keeps in the table.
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
    // One invalid sequence anywhere sends the whole file to Windows-1252.
    if (!utf8.hasError()) {
        encoding = QStringLiteral("UTF-8");
        return text;
    }
    encoding = QStringLiteral("Windows-1252");
    return cp1252::decode(bytes);
}

// ---------------------------------------------------------------------------------------------
// Workbooks

// No sheet of a real price list comes near this; a larger part is a broken or hostile file,
// and it would otherwise all be held in memory.
constexpr zip_uint64_t largestPart = 512 * 1024 * 1024;
// Column XFD, the last one a worksheet has.
constexpr int columnLimit = 16384;

QString notAWorkbook(const QString &fileName, const QString &why)
{
    return QStringLiteral("Il file \"%1\" non è una cartella di lavoro Excel (.xlsx) leggibile: %2.").arg(fileName, why);
}

// Owns the libzip handle of an archive opened read-only. zip_discard closes it without writing
// anything, and copies are refused so that it is closed once. contains() and read() need a
// successful open() first.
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
        // Two common codes get their own Italian text; any other code takes libzip's message for
        // it.
        switch (code) {
        case ZIP_ER_NOZIP:
            return QStringLiteral("il contenuto non è un archivio ZIP");
        case ZIP_ER_INCONS:
            return QStringLiteral("l'archivio ZIP è danneggiato");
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
        // zip_stat fails when no part has that name.
        if (zip_stat(m_zip, name.constData(), ZIP_FL_NOCASE, &stat) != 0)
            return Result<QByteArray>::failure(QStringLiteral("manca la parte %1").arg(part));
        // The declared size is checked only when libzip reports one; the read loop applies the
        // same limit to the bytes actually read.
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > largestPart)
            return Result<QByteArray>::failure(QStringLiteral("la parte %1 è troppo grande").arg(part));

        // The unique_ptr closes the part with zip_fclose on every return below.
        const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen(m_zip, name.constData(), ZIP_FL_NOCASE),
                                                                      &zip_fclose);
        if (!file)
            return Result<QByteArray>::failure(
                QStringLiteral("%1: %2").arg(part, QString::fromLocal8Bit(zip_strerror(m_zip))));
        QByteArray bytes;
        char buffer[64 * 1024];
        for (;;) {
            // zip_fread gives the number of bytes read, 0 at the end and a negative count on
            // error.
            const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
            if (n < 0)
                return Result<QByteArray>::failure(
                    QStringLiteral("%1: %2").arg(part, QString::fromLocal8Bit(zip_file_strerror(file.get()))));
            if (n == 0)
                break;
            // Checked before appending, so bytes never grows past largestPart.
            if (zip_uint64_t(bytes.size()) + zip_uint64_t(n) > largestPart)
                return Result<QByteArray>::failure(QStringLiteral("la parte %1 è troppo grande").arg(part));
            bytes.append(buffer, n);
        }
        return bytes;
    }

private:
    zip_t *m_zip = nullptr;
};

// The reading loops stop when the reader turns Invalid; this turns the reader's error into a
// message naming the part.
Status xmlStatus(const QXmlStreamReader &xml, const QString &part)
{
    if (xml.hasError())
        return Status::failure(QStringLiteral("la parte %1 è danneggiata (%2)").arg(part, xml.errorString()));
    return {};
}

QString folderOf(const QString &part)
{
    // "xl/workbook.xml" has the folder "xl"; a name without a slash has none.
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// A relationship's target is relative to the folder of the part that names it, or to the
// package root when it starts with "/".
QString resolveTarget(const QString &sourcePart, const QString &target)
{
    // A leading "/" is dropped. Otherwise the target joins the source's folder and cleanPath folds
    // "..": "../media/a.png" named by "xl/worksheets/sheet1.xml" gives "xl/media/a.png".
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    const QString folder = folderOf(sourcePart);
    return QDir::cleanPath(folder.isEmpty() ? target : folder + u'/' + target);
}

QString relationshipsPartOf(const QString &part)
{
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the empty source, the package itself,
    // gives "_rels/.rels".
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
    // Relationship elements are taken wherever they appear. An external target names no part in
    // the archive and is skipped.
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (!xml.isStartElement() || xml.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (attributes.value(QLatin1String("TargetMode")) == u"External")
            continue;
        // A repeated Id keeps the later entry.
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
    // Matches on "/" plus the word, so "styles" does not take a type ending in
    // "stylesWithEffects".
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
    // Most strings have no "_x" and come back untouched.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Needs seven characters: "_x", four hex digits and "_". "A_x000D_B" gives A, a carriage
        // return, B, and "_x005F_x" gives "_x". Four characters that are not hex are kept as they
        // are.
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
    // Called on the <si> or <is> start. readNextStartElement runs through its children and leaves
    // the reader at its end, so the caller's loop goes on after it. Escapes are undone on the
    // joined text.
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

// A cell of type "s" holds a position in this list, so every <si> is appended in document order,
// empty ones too.
Result<QStringList> readSharedStrings(const ZipArchive &zip, const QString &part)
{
    const Result<QByteArray> bytes = zip.read(part);
    if (!bytes)
        return bytes.status();
    QStringList strings;
    QXmlStreamReader xml(*bytes);
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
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
    // "dd/mm/yyyy" is a date. "h:mm" and "mm:ss" set both month and time, so they are not.
    // "[h]:mm" is elapsed time. "[Red]0.00", "General" and "0 \"mm\"" set no date letter.
    bool day = false, month = false, year = false, time = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i].toLower();
        if (c == u';') {
            break;
        } else if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The character after \, _ or * is a literal, a padding width or a fill, and is
            // skipped.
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
    // A day or a year decides alone; a month counts only when there is no time part.
    return day || year || (month && !time);
}

struct Styles {
    QList<bool> dateStyle; // by cell style index (the "s" of a cell)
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
    // Only the <xf>s inside <cellXfs> count; those of <cellStyleXfs> are not what a cell's "s"
    // indexes.
    bool inCellXfs = false;
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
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
            // Leaving the list element ends the matching flag.
            inNumFmts = inNumFmts && xml.name() != u"numFmts";
            inCellXfs = inCellXfs && xml.name() != u"cellXfs";
        }
    }
    if (const Status status = xmlStatus(xml, part); !status)
        return status;

    Styles styles;
    // A custom code with the format's id decides by its letters; otherwise only the built-in ids
    // below count. With no custom entry, id 14 is a date and id 2 is not.
    for (const int format : formatOfStyle) {
        const auto custom = customFormats.constFind(format);
        // 14–17 are dates, 18–21 times and 22 a date with a time, in every language of Excel.
        styles.dateStyle.append(custom != customFormats.cend() ? isDateFormatCode(*custom) : format >= 14 && format <= 22);
    }
    return styles;
}

QString numberText(double value)
{
    // Any comma in plainNumberText's result becomes a dot.
    return plainNumberText(value).replace(u',', u'.');
}

// Serial day numbers count from 1 = 1 January 1900, with Lotus 1-2-3's 29 February 1900
// as day 60, or from 0 = 1 January 1904 in workbooks made on old Macs. The time of day is
// dropped.
std::optional<QString> dateText(double serial, bool from1904)
{
    constexpr double lastDay = 2958465; // 31 December 9999
    // The negated test also catches NaN. Serials below 1 or past the last day are not dates, and
    // the caller then shows the number.
    if (!(serial >= 1) || serial > lastDay)
        return std::nullopt;
    // 1 gives 31/12/1899 + 1 = 01/01/1900, and 59 gives 28/02/1900. 61 counts from 30/12/1899 and
    // gives 01/03/1900, which is the shift for day 60. In a 1904 workbook, 1 gives 02/01/1904.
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

// Column index (0 = A) of a reference such as "C5"; -1 when it has none.
int columnOf(QStringView reference)
{
    // "C5" gives 2 and "AA1" gives 26; the letters stop at the first digit. The limit is tested
    // after each letter, so "XFE" (16385) gives -1 before a long run of letters can overflow.
    int column = 0;
    qsizetype letters = 0;
    for (const QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        column = column * 26 + (u - u'A' + 1);
        if (column > columnLimit)
            return -1;
        ++letters;
    }
    return letters == 0 ? -1 : column - 1;
}

// The defaults hold when the workbook has no shared strings or no styles. Then an "s" cell fails,
// and no number is shown as a date.
struct SheetContext {
    QStringList sharedStrings;
    Styles styles;
    bool from1904 = false;
};

Result<QString> cellText(QStringView type, const QString &value, const QString &inlineText, int style,
                         const SheetContext &context)
{
    // Checked before the empty test, since an inline string has no <v>.
    if (type == u"inlineStr")
        return inlineText;
    if (value.isEmpty())
        return QString();
    if (type == u"s") {
        bool ok = false;
        const int index = value.toInt(&ok);
        if (!ok || index < 0 || index >= context.sharedStrings.size())
            return Result<QString>::failure(QStringLiteral("una cella rimanda a un testo che non c'è"));
        return context.sharedStrings.at(index);
    }
    if (type == u"str")
        return unescapeXstring(value);
    if (type == u"b")
        return value.trimmed() == u"1" ? QStringLiteral("VERO") : QStringLiteral("FALSO");
    // An error such as #N/A keeps its text.
    if (type == u"e")
        return value;
    if (type == u"d") {
        const QDateTime moment = QDateTime::fromString(value, Qt::ISODate);
        return moment.isValid() ? moment.date().toString(QStringLiteral("dd/MM/yyyy")) : value;
    }
    // A cell with no type, or "n", is a number, unless its text does not read as one, in which
    // case it is kept as written.
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return value;
    // style is -1 when the cell has no "s" or it is not a number; like a style out of range, it
    // leaves the value a plain number.
    if (style >= 0 && style < context.styles.dateStyle.size() && context.styles.dateStyle.at(style)) {
        if (const auto date = dateText(number, context.from1904))
            return *date;
    }
    return numberText(number);
}

Status readSheet(const QByteArray &bytes, const QString &part, const SheetContext &context, Table &table)
{
    QXmlStreamReader xml(bytes);
    int rowNumber = 0;
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (!xml.isStartElement() || xml.name() != u"row")
            continue;
        // Writers may leave out the row and cell references; then each follows the last.
        bool numbered = false;
        // A row without a readable "r" is numbered one after the last row, and a first such row
        // gets 1.
        const int declared = xml.attributes().value(QLatin1String("r")).toInt(&numbered);
        rowNumber = numbered ? declared : rowNumber + 1;

        QStringList cells;
        int nextColumn = 0;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"c") {
                xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes attributes = xml.attributes();
            const QStringView reference = attributes.value(QLatin1String("r"));
            // A cell without a reference takes the column after the previous cell of the row.
            int column = reference.isEmpty() ? nextColumn : columnOf(reference);
            // columnOf already keeps its answer below the limit; this test stops a long run of
            // unreferenced cells.
            if (column < 0 || column >= columnLimit)
                return Status::failure(QStringLiteral("la cella \"%1\" non ha un riferimento valido").arg(reference));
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
            const Result<QString> text = cellText(type, value, inlineText, styled ? style : -1, context);
            if (!text)
                return text.status();
            nextColumn = column + 1;
            // A styled but empty cell must not widen the row: rows end at their last value.
            if (text->isEmpty())
                continue;
            // Pads the skipped columns: values in A1 and C1 give ["x", "", "z"].
            while (cells.size() <= column)
                cells.append(QString());
            cells[column] = *text;
        }
        // A dropped blank row has still used up its number, so later rows keep their sheet row.
        if (!isBlank(cells)) {
            table.rows.append(cells);
            table.lines.append(rowNumber);
        }
    }
    return xmlStatus(xml, part);
}

struct FirstSheet {
    QString part;
    bool from1904 = false;
};

// The first <sheet> in document order is the one read. A <workbookPr> anywhere in the part sets
// the 1904 flag.
Result<FirstSheet> findFirstSheet(const ZipArchive &zip, const QString &workbookPart,
                                  const QHash<QString, Relationship> &relationships)
{
    const Result<QByteArray> bytes = zip.read(workbookPart);
    if (!bytes)
        return bytes.status();

    QString firstId;
    bool from1904 = false;
    QXmlStreamReader xml(*bytes);
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"workbookPr") {
            const QStringView flag = xml.attributes().value(QLatin1String("date1904"));
            from1904 = flag == u"1" || flag == u"true";
        } else if (xml.name() == u"sheet" && firstId.isEmpty()) {
            // r:id, under whichever namespace the workbook's flavour uses
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                // Only a namespaced "id" counts: sheetId and name have other names, and an
                // unprefixed id would have an empty namespace.
                if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
                    firstId = attribute.value().toString();
            }
            if (firstId.isEmpty())
                return Result<FirstSheet>::failure(QStringLiteral("il primo foglio non rimanda a nessuna parte"));
        }
    }
    if (const Status status = xmlStatus(xml, workbookPart); !status)
        return status;
    if (firstId.isEmpty())
        return Result<FirstSheet>::failure(QStringLiteral("non contiene nessun foglio"));
    const auto sheet = relationships.constFind(firstId);
    if (sheet == relationships.cend())
        return Result<FirstSheet>::failure(QStringLiteral("il primo foglio non rimanda a nessuna parte"));
    // A chart sheet's relationship type ends otherwise and is refused.
    if (!sheet->type.endsWith(QLatin1String("/worksheet")))
        return Result<FirstSheet>::failure(QStringLiteral("il primo foglio non è un foglio di lavoro (forse un grafico)"));
    return FirstSheet{sheet->target, from1904};
}

Result<Table> readWorkbook(const QString &path, const QString &fileName)
{
    // Every failure below is wrapped by notAWorkbook, which adds the file name.
    const auto failure = [&](const QString &why) { return Result<Table>::failure(notAWorkbook(fileName, why)); };

    ZipArchive zip;
    if (const QString why = zip.open(path); !why.isEmpty())
        return failure(why);

    // Used when the root relationships name no officeDocument.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    // QString() as the source gives the package's own "_rels/.rels".
    const Result<QHash<QString, Relationship>> root = readRelationships(zip, QString());
    if (!root)
        return failure(root.error());
    if (const auto document = findByType(*root, u"officeDocument"))
        workbookPart = document->target;
    if (!zip.contains(workbookPart))
        return failure(QStringLiteral("manca la parte %1").arg(workbookPart));

    const Result<QHash<QString, Relationship>> relationships = readRelationships(zip, workbookPart);
    if (!relationships)
        return failure(relationships.error());
    const Result<FirstSheet> sheet = findFirstSheet(zip, workbookPart, *relationships);
    if (!sheet)
        return failure(sheet.error());

    SheetContext context;
    context.from1904 = sheet->from1904;
    // Shared strings and styles are optional, but a part that is named and cannot be read fails
    // the whole read.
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

    // Only the first sheet's rows are read.
    const Result<QByteArray> bytes = zip.read(sheet->part);
    if (!bytes)
        return failure(bytes.error());
    Table table;
    if (const Status status = readSheet(*bytes, sheet->part, context, table); !status)
        return failure(status.error());
    return table;
}

// ---------------------------------------------------------------------------------------------
// Headings

// Lower case without accents, split at anything but letters, digits and dots. A word with
// dots counts both whole without them and in its pieces, so "U.M." meets "um" and "Cod.Art."
// meets both "cod" and "art".
QStringList headingWords(const QString &heading)
{
    QString plain;
    // NFD splits accented letters from their marks, which are then dropped: "Unità" becomes
    // "unita". "Prezzo (€)" gives just "prezzo", since "(" and "€" end words.
    for (const QChar c : heading.normalized(QString::NormalizationForm_D).toLower()) {
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c;
    }
    QStringList words;
    QString word;
    // "cod.art." gives "cod", "art" and then "codart".
    const auto endWord = [&] {
        if (word.contains(u'.')) {
            for (const QString &piece : word.split(u'.', Qt::SkipEmptyParts))
                words.append(piece);
            word.remove(u'.');
        }
        if (!word.isEmpty())
            words.append(word);
        word.clear();
    };
    for (const QChar c : plain) {
        if (c.isLetterOrNumber() || c == u'.')
            word += c;
        else
            endWord();
    }
    endWord();
    return words;
}

struct FieldWords {
    Field field;
    QStringList words; // in order of preference
};

// Unit comes last because its words are the weakest: an English "Unit price" is a price.
// Cost comes before VAT so that "Prezzo IVA inclusa" is taken as the price it is.
const QList<FieldWords> &fieldWords()
{
    // Built once, on first use. Each word goes through headingWords and keeps its last piece, the
    // whole word: "u.m." becomes "um" and "unità" becomes "unita", so the words compare with
    // heading words directly.
    static const QList<FieldWords> table = [] {
        QList<FieldWords> fields = {
            {Field::Code, {QStringLiteral("codice"), QStringLiteral("cod"), QStringLiteral("articolo"),
                           QStringLiteral("art"), QStringLiteral("sku"), QStringLiteral("code")}},
            {Field::Description, {QStringLiteral("descrizione"), QStringLiteral("desc"), QStringLiteral("description"),
                                  QStringLiteral("prodotto")}},
            {Field::Cost, {QStringLiteral("prezzo"), QStringLiteral("costo"), QStringLiteral("listino"),
                           QStringLiteral("price"), QStringLiteral("cost"), QStringLiteral("netto")}},
            {Field::Vat, {QStringLiteral("iva"), QStringLiteral("aliquota"), QStringLiteral("vat")}},
            {Field::Unit, {QStringLiteral("um"), QStringLiteral("u.m."), QStringLiteral("unità"), QStringLiteral("unita"),
                           QStringLiteral("unit")}},
        };
        for (FieldWords &field : fields) {
            for (QString &word : field.words)
                word = headingWords(word).constLast(); // the whole word, dots dropped
        }
        return fields;
    }();
    return table;
}

} // namespace

Result<Table> readText(const QByteArray &bytes)
{
    // The encoding and the separator are kept in the table beside the rows.
    Table table;
    const QString text = decodeText(bytes, table.encoding);
    table.separator = detectSeparator(text);
    Records records = splitRecords(text, table.separator);
    // An unclosed quote fails the whole file, naming the line where it opened.
    if (records.unclosedQuoteLine > 0)
        return Result<Table>::failure(
            QStringLiteral("le virgolette aperte alla riga %1 non vengono mai chiuse").arg(records.unclosedQuoteLine));
    table.rows = std::move(records.rows);
    table.lines = std::move(records.lines);
    return table;
}

Result<Table> readFile(const QString &path)
{
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    // Case does not matter: "LISTINO.CSV" is read as text.
    const QString suffix = info.suffix().toLower();
    const bool text = suffix == u"csv" || suffix == u"txt";
    if (!text && suffix != u"xlsx")
        return Result<Table>::failure(QStringLiteral("Il file \"%1\" non è un listino leggibile: si possono leggere "
                                                     "file .csv, .txt e .xlsx.")
                                          .arg(fileName));
    // Checked only after the suffix, so any other suffix gets the message about readable kinds
    // even when the file is missing.
    if (!info.isFile())
        return Result<Table>::failure(
            QStringLiteral("Impossibile aprire il file \"%1\": il file non esiste.").arg(fileName));
    if (!text)
        return readWorkbook(path, fileName);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<Table>::failure(
            QStringLiteral("Impossibile aprire il file \"%1\": %2.").arg(fileName, file.errorString()));
    // The whole file is read into memory at once.
    Result<Table> table = readText(file.readAll());
    if (!table)
        return Result<Table>::failure(
            QStringLiteral("Il file \"%1\" non si può leggere: %2.").arg(fileName, table.error()));
    return table;
}

std::optional<Money> parseNumber(const QString &text)
{
    // A null QChar gives no hint, so a lone mark is read as the decimal one.
    return parseNumber(text, QChar());
}

namespace {

// The number's own text, sign and "€" taken off.
QString bareNumber(const QString &text)
{
    // Strips a minus and a "€" from either end, in that order: "-€ 12,50" and "12,50 €" both leave
    // "12,50".
    QString rest = text.trimmed();
    for (const QChar mark : {QChar(u'-'), QChar(u'\u2212'), QChar(u'€')}) {
        if (rest.startsWith(mark))
            rest = rest.mid(1).trimmed();
        if (rest.endsWith(mark))
            rest = rest.chopped(1).trimmed();
    }
    return rest;
}

} // namespace

QChar decimalSeparatorOf(const QStringList &column)
{
    // The first value that settles the mark decides; a value that cannot settle it passes on to
    // the next.
    for (const QString &text : column) {
        const QString bare = bareNumber(text);
        const qsizetype dots = bare.count(u'.');
        const qsizetype commas = bare.count(u',');
        // With both marks present, the last one is the decimal: "1.250,50" gives ",".
        if (dots > 0 && commas > 0)
            return bare.lastIndexOf(u'.') > bare.lastIndexOf(u',') ? u'.' : u',';
        // One mark appearing several times groups thousands, so the decimal is the other mark:
        // "1.250.000" gives ",".
        if (dots + commas > 1)
            return dots > 0 ? u',' : u'.';
        if (dots + commas == 1) {
            const QChar separator = dots ? u'.' : u',';
            // A lone mark followed by exactly three digits, as in "1.250", could be either. Any
            // other count, as in "12,50", makes it the decimal.
            if (bare.size() - bare.indexOf(separator) - 1 != 3)
                return separator;
        }
    }
    // No value settled it.
    return QChar();
}

std::optional<Money> parseNumber(const QString &text, QChar decimal)
{
    QString rest = text.trimmed();
    bool negative = false;
    const auto takeSign = [&] {
        if (rest.startsWith(u'-') || rest.startsWith(u'\u2212')) {
            negative = true;
            rest = rest.mid(1).trimmed();
        }
    };
    // "-€ 12,50", "€ -12,50" and "12,50 €" are all seen in the wild.
    takeSign();
    // The sign may come before or after "€": "-€ 12,50" and "€ -12,50" both come out negative. The
    // second takeSign runs only when the first found no sign.
    if (rest.startsWith(u'€'))
        rest = rest.mid(1).trimmed();
    else if (rest.endsWith(u'€'))
        rest = rest.chopped(1).trimmed();
    if (!negative)
        takeSign();

    if (rest.isEmpty())
        return std::nullopt;
    // Anything but digits and the two marks, an inner blank included ("1 250"), makes the text no
    // number.
    for (const QChar c : rest) {
        if (!(c >= u'0' && c <= u'9') && c != u'.' && c != u',')
            return std::nullopt;
    }

    const qsizetype lastDot = rest.lastIndexOf(u'.');
    const qsizetype lastComma = rest.lastIndexOf(u',');
    const qsizetype dots = rest.count(u'.');
    const qsizetype commas = rest.count(u',');

    QChar group;
    qsizetype decimalAt = -1;
    if (dots > 0 && commas > 0) {
        decimalAt = std::max(lastDot, lastComma);
        group = decimalAt == lastDot ? u',' : u'.';
        // The decimal mark may appear only once: "1.2,3,4" is refused.
        if ((decimalAt == lastDot ? dots : commas) != 1)
            return std::nullopt;
    } else if (dots + commas == 1 && !decimal.isNull() && rest.at(std::max(lastDot, lastComma)) != decimal) {
        // The column's other numbers show this mark groups thousands: "1.250" beside "12,50".
        group = rest.at(std::max(lastDot, lastComma));
    } else if (dots + commas == 1) {
        // Without a hint a lone mark is the decimal, so "1.250" reads as 1,25; with the hint ","
        // it is 1250.
        decimalAt = std::max(lastDot, lastComma);
    } else if (dots + commas > 1) {
        // One mark appearing several times, with no other, groups: "1.250.000" is 1250000.
        group = dots > 0 ? u'.' : u',';
    }

    const QStringView whole = decimalAt < 0 ? QStringView(rest) : QStringView(rest).left(decimalAt);
    const QStringView fraction = decimalAt < 0 ? QStringView() : QStringView(rest).mid(decimalAt + 1);
    // "12," has an empty fraction and is refused.
    if (decimalAt >= 0 && fraction.isEmpty())
        return std::nullopt;
    if (decimalAt < 0 && whole.isEmpty())
        return std::nullopt;

    QString digits;
    if (!group.isNull()) {
        const QList<QStringView> groups = whole.split(group);
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const qsizetype size = groups[i].size();
            // The first group has one to three digits and every other group exactly three:
            // "12.50.000" is refused at "50".
            if (i == 0 ? (size < 1 || size > 3) : size != 3)
                return std::nullopt;
            digits += groups[i];
        }
    } else {
        digits = whole.toString();
    }
    if (digits.isEmpty())
        digits = QStringLiteral("0"); // ",5"
    // The plain digits get a comma before the fraction: "1.250,5" becomes "1250,5" for parseMoney.
    if (!fraction.isEmpty())
        digits += u',' + fraction.toString();

    const std::optional<Money> value = parseMoney(digits);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

// Fields are served in fieldWords order. Each tries its words by preference and takes the leftmost
// unused column that has the word, and a column serves one field. With "Prezzo IVA inclusa" and
// "IVA", Cost takes the first column and VAT the second. A field missing from the map matched no
// column.
QMap<Field, int> guessMapping(const QStringList &heading)
{
    QList<QStringList> columns;
    for (const QString &title : heading)
        columns.append(headingWords(title));

    QMap<Field, int> mapping;
    QList<bool> used(columns.size(), false);
    for (const FieldWords &field : fieldWords()) {
        for (const QString &word : field.words) {
            // Stops at the first of the field's words that found a column.
            if (mapping.contains(field.field))
                break;
            for (qsizetype column = 0; column < columns.size(); ++column) {
                if (!used[column] && columns[column].contains(word)) {
                    mapping.insert(field.field, int(column));
                    used[column] = true;
                    break;
                }
            }
        }
    }
    return mapping;
}

} // namespace brenzola::supplier
