/*
 * Reads a supplier's price-list file into a Table and proposes which columns hold which field.
 * readFile picks the reader by the file's suffix: readText gets the whole file's bytes,
 * readWorkbook gets the path. Failures from either come back as a message naming the file. Row and
 * Table work over sparse cells kept in column order: a lookup binary-searches them, and texts
 * fills the gaps. guessMapping turns each heading into words through headingWords and matches them
 * against the fixed per-field word table, taking fields in table order so that earlier fields
 * claim columns first.
 */
#include "supplier/SupplierFile.h"

#include "core/LanguageStrings.h"
#include "supplier/CsvReader.h"
#include "supplier/XlsxReader.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace brenzola::supplier {

namespace {

// ---------------------------------------------------------------------------------------------
// Headings

// Lower case without accents, split at anything but letters, digits and dots. A word with
// dots counts both whole without them and in its pieces, so "U.M." meets "um" and "Cod.Art."
// meets both "cod" and "art".
QStringList headingWords(const QString &heading)
{
    QString plain;
    // Decomposing to form D splits an accented letter into its base letter and a nonspacing mark,
    // so dropping the marks turns "unità" into "unita".
    for (const QChar c : heading.normalized(QString::NormalizationForm_D).toLower()) {
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c;
    }
    QStringList words;
    QString word;
    // The pieces are appended before the dot-free whole, so the whole word is always the last one
    // added: "u.m." gives "u", "m", then "um". fieldWords relies on this order when it takes
    // constLast.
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
    // Built on first use and kept for the program's life; the table's own words go through the
    // same normalising as the headings.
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
            // This turns "u.m." into "um" and "unità" into "unita", the same forms a heading
            // yields, so a table word can equal a heading word exactly.
            for (QString &word : field.words)
                word = headingWords(word).constLast(); // the whole word, dots dropped
        }
        return fields;
    }();
    return table;
}

} // namespace

const Cell *Row::cell(int column) const
{
    // The binary search needs cells sorted by column. With cells at columns 0 and 3, asking for 2
    // lands on 3, which does not match, so the result is nullptr.
    const auto at = std::lower_bound(cells.cbegin(), cells.cend(), column,
                                     [](const Cell &c, int col) { return c.column < col; });
    return at != cells.cend() && at->column == column ? &*at : nullptr;
}

QString Row::text(int column) const
{
    const Cell *found = cell(column);
    return found ? found->text : QString();
}

QStringList Row::texts() const
{
    QStringList out;
    for (const Cell &c : cells) {
        // Skipped columns become empty strings, so cells at columns 0 and 3 give four texts: the
        // first, two empty ones, then the fourth.
        while (out.size() < c.column)
            out.append(QString());
        out.append(c.text);
    }
    return out;
}

QList<int> Table::usedColumns() const
{
    QSet<int> used;
    for (const Row &row : rows) {
        for (const Cell &c : row.cells)
            used.insert(c.column);
    }
    // The set has no order, so the columns are sorted here.
    QList<int> columns(used.cbegin(), used.cend());
    std::sort(columns.begin(), columns.end());
    return columns;
}

Result<Table> readFile(const QString &path)
{
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    const QString suffix = info.suffix().toLower();
    // The suffix has already been lowered, so "PRICES.CSV" is read as text.
    const bool text = suffix == u"csv" || suffix == u"txt";
    if (!text && suffix != u"xlsx")
        return Result<Table>::failure(uiText({"FILE DEI FORNITORI", "Tipo Sconosciuto"}).arg(fileName));
    // The suffix is checked before existence, so an unknown type is reported even when the file is
    // missing.
    if (!info.isFile())
        return Result<Table>::failure(uiText({"FILE DEI FORNITORI", "File Mancante"}).arg(fileName));
    if (!text)
        return readWorkbook(path, fileName);
    // Only text files are measured here, before readAll loads all of them into memory. The shift
    // by 20 gives the limit in MiB, 1024 for this limit.
    if (info.size() > maxTextFileBytes)
        return Result<Table>::failure(
            uiText({"IMPORTAZIONE LISTINI", "File Troppo Grande"}).arg(fileName).arg(maxTextFileBytes >> 20));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<Table>::failure(
            uiText({"FILE DEI FORNITORI", "Apertura Fallita"}).arg(fileName, file.errorString()));
    Result<Table> table = readText(file.readAll());
    if (!table)
        return Result<Table>::failure(uiText({"FILE DEI FORNITORI", "Illeggibile"}).arg(fileName, table.error()));
    return table;
}

QMap<Field, int> guessMapping(const QStringList &heading)
{
    QList<QStringList> columns;
    for (const QString &title : heading)
        columns.append(headingWords(title));

    QMap<Field, int> mapping;
    // Marks columns already taken, so that two fields never share one column.
    QList<bool> used(columns.size(), false);
    for (const FieldWords &field : fieldWords()) {
        for (const QString &word : field.words) {
            // Once the field has a column, its remaining, less preferred words are not tried.
            if (mapping.contains(field.field))
                break;
            // Each word is tried against every column before the next word is tried. For the
            // headings "Cod. Art.", "Descrizione", "Prezzo unit." and "U.M.", the columns map as
            // code 0, description 1, cost 2 and unit 3. Unit's word "unit" would hit column 2, but
            // that column is already used by cost.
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
