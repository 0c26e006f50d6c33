/*
 * Runs the supplier price-list commands from the fields of a parsed Request: importing a supplier
 * file, exporting a list, changing costs by a percent, repricing, and exporting price changes.
 * Each command first checks its own arguments and reports a bad one on standard error with exit
 * code 1 before the database is opened. It then does its work inside onDatabase and prints what it
 * did on standard output. The commands dereference request.levelId or request.exportListId, so
 * parsing must already have filled the ids each command uses.
 */
#include "app/SupplierCommands.h"

#include "core/LanguageStrings.h"
#include "supplier/CostChange.h"
#include "supplier/ListExport.h"
#include "supplier/PriceChanges.h"
#include "supplier/SupplierFile.h"
#include "supplier/SupplierImport.h"

#include <QDir>
#include <QTextStream>

#include <algorithm>

namespace brenzola::cli {

namespace {

// "code=1,description=2,unit=3,cost=4,vat=5": columns counted from 1, as people count them.
Result<supplier::Mapping> mappingOf(const QString &text)
{
    // Fields the text does not name keep the defaults of Mapping.
    supplier::Mapping mapping;
    // Pointers to members let one loop fill whichever field a name picks; names are matched
    // exactly after trimming and lower-casing.
    const std::pair<QLatin1String, int supplier::Mapping::*> fields[] = {
        {QLatin1String("code"), &supplier::Mapping::code},    {QLatin1String("description"), &supplier::Mapping::description},
        {QLatin1String("unit"), &supplier::Mapping::unit},    {QLatin1String("cost"), &supplier::Mapping::cost},
        {QLatin1String("vat"), &supplier::Mapping::vat}};
    // SkipEmptyParts lets "code=1,,cost=4," through; a name given twice keeps its last column.
    for (const QString &pair : text.split(u',', Qt::SkipEmptyParts)) {
        const QString name = pair.section(u'=', 0, 0).trimmed().toLower();
        bool ok = false;
        // Everything after the first '=' is the number: "cost=4" gives 4, while "cost" or "cost=x"
        // fails toInt and the whole map is refused, quoting that pair.
        const int column = pair.section(u'=', 1).trimmed().toInt(&ok);
        const auto field = std::find_if(std::begin(fields), std::end(fields), [&](const auto &f) { return f.first == name; });
        if (field == std::end(fields) || !ok || column < 1)
            return Result<supplier::Mapping>::failure(
                uiText({"COMANDI FORNITORI", "Colonna Errata"}).arg(pair));
        // Stored counted from 0: "description=2" sets description to 1.
        mapping.*(field->second) = column - 1;
    }
    return mapping;
}

} // namespace

int importSupplierFile(const Request &request)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const Result<supplier::Table> table = supplier::readFile(request.importFile);
    if (!table) {
        err << table.error() << '\n';
        return 1;
    }
    supplier::Mapping mapping;
    // A given map replaces guessing entirely; an empty table with no map keeps the default
    // Mapping.
    if (!request.columnMap.isEmpty()) {
        const Result<supplier::Mapping> given = mappingOf(request.columnMap);
        if (!given) {
            err << given.error() << '\n';
            return 1;
        }
        mapping = given.value();
    } else if (!table->rows.isEmpty()) {
        // Without a map, the heading row names the columns.
        const QMap<supplier::Field, int> guessed = supplier::guessMapping(table->rows.constFirst().texts());
        // A field the heading row does not name gets -1, and the VAT line further on is printed
        // only when vat is not negative.
        mapping.code = guessed.value(supplier::Field::Code, -1);
        mapping.description = guessed.value(supplier::Field::Description, -1);
        mapping.unit = guessed.value(supplier::Field::Unit, -1);
        mapping.cost = guessed.value(supplier::Field::Cost, -1);
        mapping.vat = guessed.value(supplier::Field::Vat, -1);
    }
    // These apply whether the columns came from the map or from the heading row.
    mapping.headerRow = request.headerRow;
    mapping.decimal = request.decimal;

    return onDatabase(QStringLiteral("brenzola-import"), [&](QSqlDatabase db, const Preferences &) {
        // A real run plans again inside the transaction that writes, so that what it reports
        // is what it wrote even when another import ran just before it.
        const Result<supplier::Plan> plan = request.dryRun ? supplier::plan(db, *request.levelId, table.value(), mapping)
                                                           : supplier::apply(db, *request.levelId, table.value(), mapping);
        if (!plan) {
            err << plan.error() << '\n';
            return 1;
        }
        // The cost column's decimal mark is always described; the VAT column's is described only
        // when it is mapped.
        out << supplier::describeDecimal(*table, uiText({"IMPORTAZIONE LISTINI", "Colonna Costo"}), plan->costDecimal) << '\n';
        if (mapping.vat >= 0)
            out << supplier::describeDecimal(*table, uiText({"IMPORTAZIONE LISTINI", "Colonna IVA"}), plan->vatDecimal) << '\n';
        // One count line for each of the four outcomes, always in this order.
        for (const supplier::Outcome outcome :
             {supplier::Outcome::New, supplier::Outcome::Changed, supplier::Outcome::Unchanged, supplier::Outcome::Refused})
            out << supplier::countText(outcome, plan->count(outcome)) << '\n';
        // A missing cost or price prints as "-" instead of a number.
        const auto amount = [](const std::optional<Money> &value) {
            return value ? plainMoneyText(*value) : QStringLiteral("-");
        };
        for (const supplier::PlannedRow &row : plan->rows) {
            // Old and new cost and price are listed only on a dry run, where nothing else shows
            // what would change.
            if (row.outcome == supplier::Outcome::Changed && request.dryRun)
                out << uiText({"IMPORTAZIONE LISTINI", "Variazione"})
                           .arg(row.line)
                           .arg(row.code, amount(row.oldCost), amount(row.newCost), amount(row.oldPrice),
                                amount(row.newPrice))
                    << '\n';
            // A refused row prints its reason even when it also carries a warning; any other row
            // prints only when it has a warning.
            if (row.outcome == supplier::Outcome::Refused || !row.warning.isEmpty())
                out << supplier::rowText(row.line, row.code,
                                         row.outcome == supplier::Outcome::Refused ? row.reason : row.warning)
                    << '\n';
        }
        const int refused = plan->count(supplier::Outcome::Refused);
        // Unchanged rows count as accepted. With 10 rows and 3 refused, accepted is 7 and the exit
        // code is 2; with all 10 refused it is 1; with no rows at all refused is 0 and the result
        // is 0.
        const int accepted = int(plan->rows.size()) - refused;
        if (request.dryRun)
            out << uiText({"COMANDI FORNITORI", "Prova"}) << '\n';
        else
            out << uiText({"COMANDI FORNITORI", "Scritte"})
                       .arg(plan->count(supplier::Outcome::New) + plan->count(supplier::Outcome::Changed))
                << '\n';
        if (refused == 0)
            return 0;
        err << uiText({"COMANDI FORNITORI", "Righe Rifiutate"}).arg(refused) << '\n';
        // Some rows taken and others refused is worth a look, not a failure; only refused
        // rows means the file, or the columns given, are wrong.
        return accepted > 0 ? 2 : 1;
    });
}

int exportList(const Request &request)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    listexport::Options options;
    options.listId = *request.exportListId;
    options.levelId = request.levelId;
    // QDir() is the current directory, so a relative target becomes absolute, and that absolute
    // path is what gets printed.
    options.path = QDir().absoluteFilePath(request.catalogueFolder);
    // With --level-column the level goes into a column of each row; otherwise it appears as
    // heading rows.
    options.levelStyle = request.levelColumn ? listexport::LevelStyle::PathColumn : listexport::LevelStyle::HeadingRows;
    return onDatabase(QStringLiteral("brenzola-export"), [&](QSqlDatabase db, const Preferences &) {
        // The count in `written` is not printed; only the file's path is.
        const Result<int> written = listexport::exportList(db, options);
        if (!written) {
            err << written.error() << '\n';
            return 1;
        }
        out << QDir::toNativeSeparators(options.path) << '\n';
        return 0;
    });
}

int changeCosts(const Request &request)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Parsed before the database is opened; a bad value is echoed back as it was typed.
    const std::optional<Money> percent = parsePercent(request.percent);
    if (!percent) {
        err << uiText({"COMANDI FORNITORI", "Percentuale Errata"}).arg(request.percent) << '\n';
        return 1;
    }
    // When both a level and a list are given, the level wins.
    const RepricingStart start = request.levelId ? RepricingStart{RepricingStart::Kind::Level, *request.levelId}
                                                 : RepricingStart{RepricingStart::Kind::List, *request.exportListId};
    return onDatabase(QStringLiteral("brenzola-costs"), [&](QSqlDatabase db, const Preferences &) {
        const Result<int> reached = ChangeCosts(db, start, *percent);
        if (!reached) {
            err << reached.error() << '\n';
            return 1;
        }
        out << uiText({"COMANDI FORNITORI", "Costi Variati"}).arg(reached.value()) << '\n';
        return 0;
    });
}

int reprice(const Request &request)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Same choice as in changeCosts: a level, when given, takes precedence over the list.
    const RepricingStart start = request.levelId ? RepricingStart{RepricingStart::Kind::Level, *request.levelId}
                                                 : RepricingStart{RepricingStart::Kind::List, *request.exportListId};
    return onDatabase(QStringLiteral("brenzola-reprice"), [&](QSqlDatabase db, const Preferences &) {
        const Result<int> reached = RepriceBelow(db, start);
        if (!reached) {
            err << reached.error() << '\n';
            return 1;
        }
        out << uiText({"ARROTONDAMENTO", "Ricalcolati"}).arg(reached.value()) << '\n';
        return 0;
    });
}

int priceChanges(const Request &request)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString path = QDir().absoluteFilePath(request.catalogueFolder);
    return onDatabase(QStringLiteral("brenzola-price-changes"), [&](QSqlDatabase db, const Preferences &) {
        // request.since goes through as given.
        const Result<int> written = pricechanges::exportChanges(db, *request.exportListId, request.since, path);
        if (!written) {
            err << written.error() << '\n';
            return 1;
        }
        out << uiText({"STORICO PREZZI", "Scritte"}).arg(written.value()).arg(QDir::toNativeSeparators(path)) << '\n';
        return 0;
    });
}

} // namespace brenzola::cli
