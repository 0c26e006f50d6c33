#include "supplier/ListExport.h"

#include "pricelist/Subtree.h"

#include "core/LanguageStrings.h"
#include "core/Money.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "pricelist/ItemColumns.h"
#include "pricelist/ListLoader.h"
#include "supplier/CsvReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace brenzola::listexport {

namespace {

QString q(std::string_view name)
{
    return schema::quoted(name);
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

using Kind = CellKind;

// One exported column: the item column of the list whose caption and flag govern it, the
// value it takes, how it is written, and what follows the caption when one caption covers
// two columns (a percentage and its amount).
struct ExportedColumn {
    int itemColumn;
    std::string_view source;
    Kind kind;
    QLatin1StringView captionSuffix;
};

constexpr ExportedColumn exported(int index, Kind kind, bool second = false, QLatin1StringView suffix = {})
{
    const ItemColumn &column = itemColumns[std::size_t(index)];
    return {index, second ? column.secondValue : column.value, kind, suffix};
}

constexpr ExportedColumn exportedColumns[] = {
    exported(itemcol::Codice, Kind::Text),
    exported(itemcol::Descrizione, Kind::Text),
    exported(itemcol::UnitaDiMisura, Kind::Text),
    exported(itemcol::Costo, Kind::Amount),
    exported(itemcol::AliquotaIVA, Kind::Percent),
    exported(itemcol::Ricarico, Kind::Percent, false, QLatin1StringView(" %")),
    exported(itemcol::Ricarico, Kind::Amount, true),
    exported(itemcol::Sconto, Kind::Percent, false, QLatin1StringView(" %")),
    exported(itemcol::Sconto, Kind::Amount, true),
    exported(itemcol::ValutaBase, Kind::Amount),
    exported(itemcol::Valuta2, Kind::Amount),
    exported(itemcol::Annotazioni, Kind::Text),
    // A cell cannot hold the picture; the path of its file travels instead.
    exported(itemcol::Immagine, Kind::Text, true),
};

constexpr QLatin1StringView pathSeparator(" > ");

// What is written, whatever the format: the captions, then heading rows and item rows.
struct Sheet {
    QString title;
    QStringList captions;
    QList<Kind> kinds;
    struct Row {
        bool heading = false;
        QVariantList cells;   // text as QString, amounts and percentages as Money units, null when missing
    };
    std::vector<Row> rows;
    int items = 0;
};

// ---- reading -----------------------------------------------------------------------------

struct ListHead {
    QString title;
    QList<const ExportedColumn *> columns;
    QStringList captions;
};

Result<std::optional<ListHead>> readListHead(QSqlDatabase db, qint64 listId)
{
    QStringList names{q("strTitolo")};
    for (const ItemColumn &column : itemColumns)
        names << q(column.captionColumn) << q(column.flagColumn);
    auto row = sql::query(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                  .arg(names.join(QStringLiteral(", ")), q("tblListini"), q("IDListino")),
                          {listId});
    if (!row)
        return row.status();
    QSqlQuery &list = row.value();
    if (!list.next())
        return std::optional<ListHead>();

    ListHead head;
    head.title = list.value(0).toString();
    for (const ExportedColumn &column : exportedColumns) {
        const int at = 1 + 2 * column.itemColumn;
        if (!list.value(at + 1).toBool())
            continue;
        // A caption left empty in the list dialog still needs a heading; the printed list
        // falls back on the same text.
        QString caption = list.value(at).toString().trimmed();
        if (caption.isEmpty())
            caption = StripAmpersand(uiText(itemColumns[std::size_t(column.itemColumn)].defaultCaption));
        head.columns.append(&column);
        head.captions.append(caption + column.captionSuffix);
    }
    return std::optional<ListHead>(std::move(head));
}

// An item's values, in the order of exportedColumns.
using ItemValues = QVariantList;

// The list's levels and items, ready for the loader, which then builds the tree the pane
// shows; only each item goes by its code rather than its description, as on a price list
// on paper. For a level only the items below it are read: the levels of the whole list
// still give each heading its path.
Status readTree(QSqlDatabase db, qint64 listId, std::optional<qint64> levelId, listloader::ListRows &rows,
                QHash<qint64, ItemValues> &values)
{
    auto levels = sql::query(db, QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ?")
                                     .arg(q("IDLivello"), q("IDLivelloSuperiore"), q("strDescrizione"), q("tblLivelli"),
                                          q("IDListino")),
                             {listId});
    if (!levels)
        return levels.status();
    for (QSqlQuery &level = levels.value(); level.next();)
        rows.levels.push_back({level.value(0).toLongLong(), level.value(1).toLongLong(), level.value(2).toString()});

    QStringList names{QStringLiteral("v.") + q("IDVoceListino"), QStringLiteral("v.") + q("IDLivello")};
    for (const ExportedColumn &column : exportedColumns)
        names.append(QStringLiteral("v.") + q(column.source));
    SubtreeSql below;
    if (levelId) {
        const Result<std::optional<SubtreeStart>> start = locateSubtree(db, NodeKind::Level, *levelId);
        if (!start)
            return start.status();
        if (!start->has_value())
            return {};   // gone: the caller finds no such level and says so
        below = subtreeLevelsSql(**start);
    }
    auto items = levelId
        ? sql::query(db, below.with + QStringLiteral("SELECT %1 FROM %2 v JOIN %3 s ON s.%4 = v.%4")
                                          .arg(names.join(QStringLiteral(", ")), q("tblVociListini"),
                                               subtreeLevelsTable(), q("IDLivello")),
                     below.values)
        : sql::query(db, QStringLiteral("SELECT %1 FROM %2 v JOIN %3 l ON l.%4 = v.%4 WHERE l.%5 = ?")
                             .arg(names.join(QStringLiteral(", ")), q("tblVociListini"), q("tblLivelli"),
                                  q("IDLivello"), q("IDListino")),
                         {listId});
    if (!items)
        return items.status();
    constexpr int first = 2;
    for (QSqlQuery &item = items.value(); item.next();) {
        const qint64 id = item.value(0).toLongLong();
        ItemValues row;
        row.reserve(std::size(exportedColumns));
        for (qsizetype n = 0; n < qsizetype(std::size(exportedColumns)); ++n) {
            const QVariant value = item.value(int(first + n));
            if (value.isNull())
                row.append(QVariant());
            else if (exportedColumns[n].kind == Kind::Text)
                row.append(value.toString());
            else
                row.append(value.toLongLong());
        }
        // The code is the first exported column; the loader sorts items by their text.
        rows.items.push_back({id, item.value(1).toLongLong(), row.first().toString()});
        values.insert(id, std::move(row));
    }
    return {};
}

// The levels from `start` down, each level's heading (or its path on its items' rows), then
// its items, then its sub-levels, depth first. Kept off the call stack: levels may nest as
// deep as anyone cared to make them.
void fillRows(Sheet &sheet, const ListHead &head, const TreeNode &start, const QHash<qint64, ItemValues> &values,
              LevelStyle style)
{
    std::vector<std::pair<const TreeNode *, QString>> pending;
    const auto pushLevels = [&pending](const TreeNode &parent, const QString &parentPath) {
        for (auto child = parent.children.rbegin(); child != parent.children.rend(); ++child) {
            if ((*child)->kind != NodeKind::Level)
                continue;
            pending.emplace_back(*child, parent.kind == NodeKind::List ? (*child)->text
                                                                       : parentPath + pathSeparator + (*child)->text);
        }
    };
    if (start.kind == NodeKind::List) {
        pushLevels(start, QString());
    } else {
        QStringList names;
        for (const TreeNode *node = &start; node && node->kind == NodeKind::Level; node = node->parent)
            names.prepend(node->text);
        pending.emplace_back(&start, names.join(pathSeparator));
    }

    while (!pending.empty()) {
        auto [level, path] = std::move(pending.back());
        pending.pop_back();
        if (style == LevelStyle::HeadingRows)
            sheet.rows.push_back({true, {path}});
        for (const TreeNode *child : level->children) {
            if (child->kind != NodeKind::Item)
                continue;
            const ItemValues &item = *values.constFind(child->id);
            Sheet::Row row;
            if (style == LevelStyle::PathColumn)
                row.cells.append(path);
            for (const ExportedColumn *column : head.columns)
                row.cells.append(item.at(column - exportedColumns));
            sheet.rows.push_back(std::move(row));
            ++sheet.items;
        }
        pushLevels(*level, path);
    }
}

// ---- writing -----------------------------------------------------------------------------

// Replaces the target only once every byte is on disk, so that a failed export never leaves
// half a file where the last good one was.
Status writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return Status::failure(
            uiText({"FINESTRA ESPORTAZIONE", "Scrittura Fallita"}).arg(shown(path), file.errorString()));
    }
    return {};
}

// Amounts as Italian spreadsheets read them without asking: decimal comma, no grouping,
// rounded to the cent as the printed list rounds them.
QString csvAmount(Money value)
{
    return twoDecimalText(value).remove(italianLocale().groupSeparator());
}

QString csvField(const QString &text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString cellText(const QVariant &value, Kind kind)
{
    if (value.isNull())
        return {};
    switch (kind) {
    case Kind::Text:
        return supplier::defusedCsvText(value.toString());
    case Kind::Amount:
        return csvAmount(Money::fromUnits(value.toLongLong()));
    case Kind::Percent:
        // A percentage keeps every decimal it has: 22, 4,5, 33,3333.
        return plainMoneyText(Money::fromUnits(value.toLongLong()));
    }
    return {};
}

QByteArray csvBytes(const Sheet &sheet)
{
    const qsizetype width = std::max<qsizetype>(1, sheet.captions.size());
    QString text;
    const auto line = [&](const QStringList &fields) {
        QStringList padded = fields;
        while (padded.size() < width)
            padded.append(QString());
        for (QString &field : padded)
            field = csvField(field);
        text += padded.join(u';') + QLatin1String("\r\n");
    };
    // A text a spreadsheet would run as a formula ("=…", "-…", "@…") goes with an apostrophe
    // before it, as spreadsheets write it themselves; the supplier import takes it off again.
    // Amounts are numbers, and a minus in front of one is its sign.
    QStringList captions;
    for (const QString &caption : sheet.captions)
        captions.append(supplier::defusedCsvText(caption));
    line(captions);
    for (const Sheet::Row &row : sheet.rows) {
        QStringList fields;
        if (row.heading) {
            fields.append(supplier::defusedCsvText(row.cells.first().toString()));
        } else {
            for (qsizetype n = 0; n < row.cells.size(); ++n)
                fields.append(cellText(row.cells.at(n), sheet.kinds.at(n)));
        }
        line(fields);
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QString xlsxError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

// A sheet is named after the list where the spreadsheet allows it: at most 31 characters,
// none of []:*?/\, no apostrophe at either end.
QByteArray sheetName(lxw_workbook *workbook, const QString &title)
{
    QString name = title.simplified();
    for (QChar &c : name) {
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u'_';
    }
    name = name.left(31);
    while (name.startsWith(u'\'') || name.endsWith(u'\''))
        name = name.startsWith(u'\'') ? name.mid(1) : name.chopped(1);
    QByteArray utf8 = name.toUtf8();
    if (utf8.isEmpty() || workbook_validate_sheet_name(workbook, utf8.constData()) != LXW_NO_ERROR)
        utf8 = QByteArrayLiteral("Listino");
    return utf8;
}

// libxlsxwriter writes only to a named file: the workbook is made in a folder of its own and
// then handed over whole.
Result<QByteArray> xlsxBytes(const Sheet &sheet)
{
    const QTemporaryDir folder;
    if (!folder.isValid())
        return Result<QByteArray>::failure(
            uiText({"FINESTRA ESPORTAZIONE", "Cartella Temporanea"}).arg(folder.errorString()));
    const QString file = folder.filePath(QStringLiteral("listino.xlsx"));
    lxw_workbook *workbook = workbook_new(QFile::encodeName(file).constData());
    if (!workbook)
        return Result<QByteArray>::failure(uiText({"FINESTRA ESPORTAZIONE", "Foglio Non Creato"}).arg(shown(file)));

    // Every path out closes the workbook, which also frees it.
    lxw_error failure = LXW_NO_ERROR;
    const auto check = [&failure](lxw_error error) {
        if (failure == LXW_NO_ERROR)
            failure = error;
    };
    lxw_worksheet *worksheet = workbook_add_worksheet(workbook, sheetName(workbook, sheet.title).constData());
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    // The cell keeps the stored value, four decimals and all; two are shown.
    lxw_format *amount = workbook_add_format(workbook);
    format_set_num_format(amount, "#,##0.00");

    const qsizetype width = sheet.captions.size();
    std::vector<int> widths(std::size_t(std::max<qsizetype>(1, width)), 8);
    const auto widen = [&widths](qsizetype column, qsizetype characters) {
        int &w = widths[std::size_t(column)];
        w = std::max(w, int(std::min<qsizetype>(characters, 60)));
    };

    for (qsizetype c = 0; c < width; ++c) {
        check(worksheet_write_string(worksheet, 0, lxw_col_t(c), sheet.captions.at(c).toUtf8().constData(), bold));
        widen(c, sheet.captions.at(c).size());
    }
    lxw_row_t r = 1;
    for (const Sheet::Row &row : sheet.rows) {
        if (r >= LXW_ROW_MAX) {
            workbook_close(workbook);
            return Result<QByteArray>::failure(
                uiText({"FINESTRA ESPORTAZIONE", "Troppe Righe"}).arg(LXW_ROW_MAX));
        }
        if (row.heading) {
            check(worksheet_write_string(worksheet, r, 0, row.cells.first().toString().toUtf8().constData(), bold));
        } else {
            for (qsizetype c = 0; c < row.cells.size(); ++c) {
                const QVariant &value = row.cells.at(c);
                if (value.isNull())
                    continue;
                const lxw_col_t column = lxw_col_t(c);
                switch (sheet.kinds.at(c)) {
                case Kind::Text: {
                    const QString text = value.toString();
                    if (!text.isEmpty())
                        check(worksheet_write_string(worksheet, r, column, text.toUtf8().constData(), nullptr));
                    widen(c, text.size());
                    break;
                }
                case Kind::Amount:
                    check(worksheet_write_number(worksheet, r, column, Money::fromUnits(value.toLongLong()).toDouble(),
                                                 amount));
                    widen(c, 12);
                    break;
                case Kind::Percent:
                    check(worksheet_write_number(worksheet, r, column, Money::fromUnits(value.toLongLong()).toDouble(),
                                                 nullptr));
                    break;
                }
            }
        }
        ++r;
    }
    for (qsizetype c = 0; c < width; ++c)
        check(worksheet_set_column(worksheet, lxw_col_t(c), lxw_col_t(c), widths[std::size_t(c)] + 2, nullptr));
    worksheet_freeze_panes(worksheet, 1, 0);

    const lxw_error closed = workbook_close(workbook);
    check(closed);
    if (failure != LXW_NO_ERROR)
        return Result<QByteArray>::failure(
            uiText({"FINESTRA ESPORTAZIONE", "Foglio Non Composto"}).arg(xlsxError(failure)));

    QFile made(file);
    if (!made.open(QIODevice::ReadOnly))
        return Result<QByteArray>::failure(
            uiText({"FINESTRA ESPORTAZIONE", "Foglio Illeggibile"}).arg(shown(file), made.errorString()));
    return made.readAll();
}

// The sheet as the file of its format holds it.
Result<QByteArray> bytesIn(Format format, const Sheet &sheet)
{
    if (format == Format::Csv)
        return csvBytes(sheet);
    return xlsxBytes(sheet);
}

} // namespace

std::optional<Format> formatOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return Format::Xlsx;
    if (suffix == QLatin1String("csv"))
        return Format::Csv;
    return std::nullopt;
}

Status exportSheet(const PlainSheet &plain, const QString &path)
{
    const std::optional<Format> format = formatOf(path);
    if (!format)
        return Status::failure(uiText({"FINESTRA ESPORTAZIONE", "Esportazione Fallita"})
                                   .arg(shown(path), uiText({"FINESTRA ESPORTAZIONE", "Estensione"})));
    Sheet sheet;
    sheet.title = plain.title;
    sheet.captions = plain.captions;
    sheet.kinds = plain.kinds;
    for (const QVariantList &cells : plain.rows)
        sheet.rows.push_back({false, cells});
    const Result<QByteArray> bytes = bytesIn(*format, sheet);
    if (!bytes)
        return Status::failure(
            uiText({"FINESTRA ESPORTAZIONE", "Esportazione Fallita"}).arg(shown(path), bytes.error()));
    return writeFile(path, bytes.value());
}

Result<int> exportList(QSqlDatabase db, const Options &options)
{
    const auto refused = [&options](const QString &why) {
        return Result<int>::failure(
            uiText({"FINESTRA ESPORTAZIONE", "Esportazione Fallita"}).arg(shown(options.path), why));
    };
    const std::optional<Format> format = formatOf(options.path);
    if (!format)
        return refused(uiText({"FINESTRA ESPORTAZIONE", "Estensione"}));

    const auto head = readListHead(db, options.listId);
    if (!head)
        return refused(head.error());
    if (!head->has_value())
        return refused(uiText({"FINESTRA ESPORTAZIONE", "Listino Mancante"}).arg(options.listId));
    const ListHead &list = **head;

    listloader::ListRows rows;
    QHash<qint64, ItemValues> values;
    if (Status s = readTree(db, options.listId, options.levelId, rows, values); !s)
        return refused(s.error());
    const PriceListTree tree =
        listloader::treeOf(options.listId, listloader::arrangeList(options.listId, list.title, std::move(rows)));

    const TreeNode *start = tree.root();
    if (options.levelId) {
        // A level of another list, or one the tree leaves out (its upper level is gone), is
        // not part of this list as the user sees it.
        start = tree.find(NodeKind::Level, *options.levelId);
        if (!start)
            return refused(uiText({"FINESTRA ESPORTAZIONE", "Livello Estraneo"})
                               .arg(*options.levelId)
                               .arg(options.listId));
    }

    Sheet sheet;
    sheet.title = list.title;
    if (options.levelStyle == LevelStyle::PathColumn) {
        sheet.captions.append(StripAmpersand(uiText({"MENU NUOVO", "Livello"})));
        sheet.kinds.append(Kind::Text);
    }
    sheet.captions += list.captions;
    for (const ExportedColumn *column : list.columns)
        sheet.kinds.append(column->kind);
    fillRows(sheet, list, *start, values, options.levelStyle);

    const Result<QByteArray> bytes = bytesIn(*format, sheet);
    if (!bytes)
        return refused(bytes.error());
    if (Status s = writeFile(options.path, bytes.value()); !s)
        return s;
    return sheet.items;
}

} // namespace brenzola::listexport
