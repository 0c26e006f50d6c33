/*
 * Parses the program's command line into a Request, builds the --help and version texts, reads a
 * password from standard input and runs database work for the command-line modes. One static table
 * of Option entries drives all of it: parse registers every entry with QCommandLineParser, then
 * applies each option found in the order given, and usage lays the same table out in two wrapped
 * columns. A mode is chosen by the apply of its leading option, and parse then checks that the
 * mode has the companion options it needs. onDatabase opens the database named by the stored
 * preferences around a callback and closes it afterwards.
 */
#include "app/CommandLine.h"

#include "core/LanguageStrings.h"

#include "BuildInfo.h"
#include "core/Accounts.h"
#include "core/Database.h"
#include "core/Settings.h"
#include "web/CatalogueWriter.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QHash>
#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace brenzola::cli {

namespace {

// One option of the command line: its names, the name of its value (none for a switch), what
// --help says of it, what to say when its value is missing, and what it does to the request.
// An apply that returns a text refuses the command line with it.
struct Option {
    // Spellings without dashes; usage prints one-character names with a single dash, and messages
    // use the last name as --name, so {"v", "version"} appears as --version.
    QStringList names;
    // Set exactly when the option takes a value; parse uses it to decide whether to fetch a value
    // and whether an "=value" on a switch is refused.
    std::optional<UiString> valueName;
    // The parts are split into words and joined into one wrapped paragraph by usage.
    std::vector<UiString> description;
    // Used when the option is the last argument and lacks its value; a %1 in the text is filled
    // with --name.
    std::optional<UiString> missingValue;
    // Gets the value (empty for a switch) and the option as --name; an apply may write fields of
    // the request even when it refuses.
    std::function<std::optional<QString>(Request &, const QString &value, const QString &spelled)> apply;
};

using Refusal = std::optional<QString>;

// A number greater than zero, or the refusal.
Refusal positiveNumber(const QString &value, qint64 &target, const QString &refusal)
{
    bool ok = false;
    // target is written even when refused: toLongLong gives 0 on failure, so "abc" leaves 0 and
    // "-3" leaves -3.
    target = value.toLongLong(&ok);
    if (!ok || target <= 0)
        return refusal;
    return std::nullopt;
}

// An apply that stores the value in the given field; because parse applies options in order, a
// repeated option keeps its last value.
auto takeText(QString Request::*field)
{
    return [field](Request &request, const QString &value, const QString &) -> Refusal {
        request.*field = value;
        return std::nullopt;
    };
}

// Switches only ever set their field to true; no option clears one.
auto setSwitch(bool Request::*field)
{
    return [field](Request &request, const QString &, const QString &) -> Refusal {
        request.*field = true;
        return std::nullopt;
    };
}

// Sets the mode and, when a field is given, keeps the value there; a later mode option replaces
// the kind, but fields filled by earlier ones stay.
auto startMode(Request::Kind kind, QString Request::*field = nullptr)
{
    return [kind, field](Request &request, const QString &value, const QString &) -> Refusal {
        request.kind = kind;
        if (field)
            request.*field = value;
        return std::nullopt;
    };
}

// One apply for both colour options, told apart by the spelled name; the value is stored before
// the check, so a refused value is still in the field.
Refusal takeColor(Request &request, const QString &value, const QString &spelled)
{
    // Only #RRGGBB: "#1a2B3c" passes, while "#abc" and "red" are refused.
    static const QRegularExpression html(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    (spelled == QLatin1String("--text-color") ? request.textColor : request.backgroundColor) = value;
    if (!html.match(value).hasMatch())
        return uiText({"RIGA DI COMANDO", "Richiede Colore"}).arg(spelled);
    return std::nullopt;
}

Refusal takeFile(QString &target, const QString &value, const QString &spelled, UiString refusal)
{
    target = value;
    // An empty value, as in "--backup=", is refused with the option's name.
    if (value.isEmpty())
        return uiText(refusal).arg(spelled);
    return std::nullopt;
}

// FTPS's and SFTP's files: a name that is not empty.
auto takeSecurityFile(QString Request::*field)
{
    return [field](Request &request, const QString &value, const QString &spelled) {
        return takeFile(request.*field, value, spelled, {"PUBBLICAZIONE SICURA", "Richiede File"});
    };
}

// --level and --list: a number greater than zero.
auto takeNumber(std::optional<qint64> Request::*field)
{
    // The field becomes engaged even on a refusal (holding 0 or the negative number), but parse
    // stops at the refusal.
    return [field](Request &request, const QString &value, const QString &spelled) {
        qint64 number = 0;
        const Refusal refused = positiveNumber(value, number, uiText({"RIGA DI COMANDO", "Richiede Numero"}).arg(spelled));
        request.*field = number;
        return refused;
    };
}

// Every option, in the order --help lists them: each mode, then the options that go with it.
const std::vector<Option> &options()
{
    using K = Request::Kind;
    // Built once on the first call and never changed afterwards, so the pointers that optionNamed
    // returns into it stay valid.
    static const std::vector<Option> table = {
        {{"v", "version"}, {}, {{"RIGA DI COMANDO", "Versione"}}, {}, startMode(K::Version)},
        {{"h", "help"}, {}, {{"RIGA DI COMANDO", "Aiuto"}}, {}, startMode(K::Help)},
        {{"create-admin"}, UiString{"RIGA DI COMANDO", "Valore Utente"}, {{"RIGA DI COMANDO", "Crea Admin"}},
         UiString{"RIGA DI COMANDO", "Richiede Utente"}, startMode(K::CreateAdmin, &Request::userName)},
        {{"name"}, UiString{"RIGA DI COMANDO", "Valore Nome"}, {{"RIGA DI COMANDO", "Nome Admin"}},
         UiString{"RIGA DI COMANDO", "Richiede Nome"}, takeText(&Request::displayName)},
        {{"report"}, UiString{"RIGA DI COMANDO", "Valore Report"}, {{"RIGA DI COMANDO", "Report"}},
         UiString{"RIGA DI COMANDO", "Richiede Report"}, startMode(K::Report, &Request::reportName)},
        {{"where"}, UiString{"RIGA DI COMANDO", "Valore Formula"}, {{"RIGA DI COMANDO", "Where"}},
         UiString{"RIGA DI COMANDO", "Richiede Formula"}, takeText(&Request::formula)},
        {{"pdf"}, UiString{"RIGA DI COMANDO", "Valore File"}, {{"RIGA DI COMANDO", "Pdf"}},
         UiString{"RIGA DI COMANDO", "Richiede Pdf"}, takeText(&Request::pdfPath)},
        {{"progress"}, {}, {{"RIGA DI COMANDO", "Progress"}}, {}, setSwitch(&Request::progress)},
        {{"catalogue"}, UiString{"RIGA DI COMANDO", "Valore Listino"}, {{"RIGA DI COMANDO", "Catalogue"}},
         UiString{"RIGA DI COMANDO", "Richiede Listino Catalogo"},
         [](Request &request, const QString &value, const QString &) {
             // The mode is set before the number is checked; on a refusal parse stops anyway.
             request.kind = K::Catalogue;
             return positiveNumber(value, request.listId, uiText({"RIGA DI COMANDO", "Richiede Listino Catalogo"}));
         }},
        {{"to"}, UiString{"RIGA DI COMANDO", "Valore Destinazione"}, {{"RIGA DI COMANDO", "To"}},
         UiString{"RIGA DI COMANDO", "Richiede Destinazione"}, takeText(&Request::catalogueFolder)},
        {{"header"}, UiString{"RIGA DI COMANDO", "Valore Testo"}, {{"RIGA DI COMANDO", "Header"}},
         UiString{"RIGA DI COMANDO", "Richiede Intestazione"}, takeText(&Request::header)},
        {{"upper"}, UiString{"RIGA DI COMANDO", "Valore Testo"}, {{"RIGA DI COMANDO", "Upper"}},
         UiString{"RIGA DI COMANDO", "Richiede Testo Superiore"}, takeText(&Request::upperText)},
        {{"footer"}, UiString{"RIGA DI COMANDO", "Valore Testo"}, {{"RIGA DI COMANDO", "Footer"}},
         UiString{"RIGA DI COMANDO", "Richiede Piede"}, takeText(&Request::footer)},
        {{"background"}, UiString{"RIGA DI COMANDO", "Valore Immagine"}, {{"RIGA DI COMANDO", "Background"}},
         UiString{"RIGA DI COMANDO", "Richiede Sfondo"}, takeText(&Request::backgroundPicture)},
        {{"background-color"}, UiString{"RIGA DI COMANDO", "Valore Colore"}, {{"RIGA DI COMANDO", "Background Color"}},
         UiString{"RIGA DI COMANDO", "Richiede Colore"}, takeColor},
        {{"text-color"}, UiString{"RIGA DI COMANDO", "Valore Colore"}, {{"RIGA DI COMANDO", "Text Color"}},
         UiString{"RIGA DI COMANDO", "Richiede Colore"}, takeColor},
        {{"with-logo"}, {}, {{"RIGA DI COMANDO", "With Logo"}}, {}, setSwitch(&Request::withLogo)},
        {{"with-list-header"}, {}, {{"RIGA DI COMANDO", "With List Header"}}, {}, setSwitch(&Request::withListHeader)},
        {{"theme"}, UiString{"RIGA DI COMANDO", "Valore Tema"}, {{"RIGA DI COMANDO", "Theme"}},
         UiString{"CATALOGO MODERNO", "Tema Sconosciuto"},
         [](Request &request, const QString &value, const QString &) -> Refusal {
             // Kept before the check; only names that catalogue::themeNamed knows pass.
             request.theme = value;
             if (!catalogue::themeNamed(value))
                 return uiText({"CATALOGO MODERNO", "Tema Sconosciuto"}).arg(value);
             return std::nullopt;
         }},
        {{"publish"}, UiString{"RIGA DI COMANDO", "Valore Cartella"}, {{"RIGA DI COMANDO", "Publish"}},
         UiString{"RIGA DI COMANDO", "Richiede Cartella Catalogo"}, startMode(K::Publish, &Request::publishFolder)},
        {{"ftp"}, UiString{"RIGA DI COMANDO", "Valore Indirizzo"}, {{"RIGA DI COMANDO", "Ftp"}},
         UiString{"RIGA DI COMANDO", "Richiede Indirizzo"}, takeText(&Request::ftpUrl)},
        {{"cacert"}, UiString{"RIGA DI COMANDO", "Valore File"}, {{"RIGA DI COMANDO", "Cacert"}},
         UiString{"PUBBLICAZIONE SICURA", "Richiede File"}, takeSecurityFile(&Request::caFile)},
        {{"key"}, UiString{"RIGA DI COMANDO", "Valore File"}, {{"RIGA DI COMANDO", "Key"}},
         UiString{"PUBBLICAZIONE SICURA", "Richiede File"}, takeSecurityFile(&Request::keyFile)},
        {{"known-hosts"}, UiString{"RIGA DI COMANDO", "Valore File"}, {{"RIGA DI COMANDO", "Known Hosts"}},
         UiString{"PUBBLICAZIONE SICURA", "Richiede File"}, takeSecurityFile(&Request::knownHostsFile)},
        {{"changed-only"}, {}, {{"RIGA DI COMANDO", "Changed Only"}}, {}, setSwitch(&Request::changedOnly)},
        {{"send-mail"}, UiString{"RIGA DI COMANDO", "Valore Messaggio"},
         {{"RIGA DI COMANDO", "Send Mail"}, {"RIGA DI COMANDO", "Send Mail Uscita"}},
         UiString{"RIGA DI COMANDO", "Richiede Messaggio"},
         [](Request &request, const QString &value, const QString &) {
             request.kind = K::SendMail;
             return positiveNumber(value, request.mailId, uiText({"RIGA DI COMANDO", "Richiede Messaggio"}));
         }},
        {{"import"}, UiString{"RIGA DI COMANDO", "Valore File"},
         {{"RIGA DI COMANDO", "Import"}, {"RIGA DI COMANDO", "Import Uscita"}},
         UiString{"RIGA DI COMANDO", "Richiede File Fornitore"}, startMode(K::Import, &Request::importFile)},
        {{"map"}, UiString{"RIGA DI COMANDO", "Valore Colonne"}, {{"RIGA DI COMANDO", "Map"}},
         UiString{"RIGA DI COMANDO", "Richiede Colonne"}, takeText(&Request::columnMap)},
        {{"header-row"}, {}, {{"RIGA DI COMANDO", "Header Row"}}, {}, setSwitch(&Request::headerRow)},
        {{"decimal"}, UiString{"RIGA DI COMANDO", "Valore Separatore"}, {{"RIGA DI COMANDO", "Decimal"}},
         UiString{"RIGA DI COMANDO", "Richiede Separatore"},
         [](Request &request, const QString &value, const QString &) -> Refusal {
             // Only a single comma or dot passes, so value.front() is reached only on a
             // one-character string.
             if (value != u"," && value != u".")
                 return uiText({"RIGA DI COMANDO", "Richiede Separatore"});
             request.decimal = value.front();
             return std::nullopt;
         }},
        {{"dry-run"}, {}, {{"RIGA DI COMANDO", "Dry Run"}}, {}, setSwitch(&Request::dryRun)},
        {{"export"}, UiString{"RIGA DI COMANDO", "Valore Listino"}, {{"RIGA DI COMANDO", "Export"}},
         UiString{"RIGA DI COMANDO", "Richiede Numero"},
         [](Request &request, const QString &value, const QString &spelled) {
             request.kind = K::Export;
             // Fills exportListId, the same field --list fills, so "--export 4 --list 7" keeps 7;
             // the file to write comes from --to.
             return takeNumber(&Request::exportListId)(request, value, spelled);
         }},
        {{"level-column"}, {}, {{"RIGA DI COMANDO", "Level Column"}}, {}, setSwitch(&Request::levelColumn)},
        {{"change-costs"}, UiString{"RIGA DI COMANDO", "Valore Percentuale"}, {{"RIGA DI COMANDO", "Change Costs"}},
         UiString{"RIGA DI COMANDO", "Richiede Percentuale"}, startMode(K::ChangeCosts, &Request::percent)},
        {{"reprice"}, {}, {{"RIGA DI COMANDO", "Reprice"}}, {}, startMode(K::Reprice)},
        {{"level"}, UiString{"RIGA DI COMANDO", "Valore Livello"}, {{"RIGA DI COMANDO", "Level"}},
         UiString{"RIGA DI COMANDO", "Richiede Numero"}, takeNumber(&Request::levelId)},
        {{"list"}, UiString{"RIGA DI COMANDO", "Valore Listino"}, {{"RIGA DI COMANDO", "List"}},
         UiString{"RIGA DI COMANDO", "Richiede Numero"}, takeNumber(&Request::exportListId)},
        {{"backup"}, UiString{"RIGA DI COMANDO", "Valore File"}, {{"RIGA DI COMANDO", "Backup"}},
         UiString{"BACKUP E RIPRISTINO", "Richiede File"},
         [](Request &request, const QString &value, const QString &spelled) {
             // --backup and --restore share backupFile; whichever comes last decides the kind.
             request.kind = K::Backup;
             return takeFile(request.backupFile, value, spelled, {"BACKUP E RIPRISTINO", "Richiede File"});
         }},
        {{"restore"}, UiString{"RIGA DI COMANDO", "Valore File"}, {{"RIGA DI COMANDO", "Restore"}},
         UiString{"BACKUP E RIPRISTINO", "Richiede File"},
         [](Request &request, const QString &value, const QString &spelled) {
             request.kind = K::Restore;
             return takeFile(request.backupFile, value, spelled, {"BACKUP E RIPRISTINO", "Richiede File"});
         }},
        {{"price-changes"}, {}, {{"RIGA DI COMANDO", "Price Changes"}}, {}, startMode(K::PriceChanges)},
        {{"since"}, UiString{"RIGA DI COMANDO", "Valore Giorno"}, {{"RIGA DI COMANDO", "Since"}},
         UiString{"STORICO PREZZI", "Data Errata"},
         [](Request &request, const QString &value, const QString &) -> Refusal {
             // Only ISO dates of the form YYYY-MM-DD are accepted; anything else leaves since
             // invalid and refuses the command line.
             request.since = QDate::fromString(value, Qt::ISODate);
             if (!request.since.isValid())
                 return uiText({"STORICO PREZZI", "Data Errata"});
             return std::nullopt;
         }},
    };
    return table;
}

// A linear search by name without dashes; returns a pointer into the static table, or null for an
// unknown name.
const Option *optionNamed(const QString &name)
{
    for (const Option &option : options()) {
        if (option.names.contains(name))
            return &option;
    }
    return nullptr;
}

// The name of an option as the user wrote it ("--report", "-v"), without a "=value".
QString bareName(const QString &argument)
{
    // "--report=x" gives "report", "-v" gives "v"; every leading dash is removed, however many
    // there are.
    QString name = argument;
    while (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    return equals < 0 ? name : name.left(equals);
}

} // namespace

Request parse(const QStringList &arguments)
{
    Request request;
    // The returned copy carries kind Error and the message; whatever was applied before the
    // failure is still in it.
    const auto fail = [&request](const QString &message) {
        request.kind = Request::Kind::Error;
        request.error = message;
        return request;
    };

    // Qt's own options for the windows (-platform offscreen, -style fusion) are Qt's to take.
    QStringList ours;
    // Index 0, the program's name, is always kept, since QCommandLineParser expects it first.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // An argument starting with -platform or -style is dropped together with the argument
        // after it, which is its value.
        if (i > 0 && (argument.startsWith(QLatin1String("-platform")) || argument.startsWith(QLatin1String("-style")))) {
            ++i;
            continue;
        }
        ours.append(argument);
    }

    QCommandLineParser parser;
    // "-version" is --version, never -v -e -r…: every name is whole, as it always was here.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const Option &option : options()) {
        QCommandLineOption parsed(option.names);
        // Only options with a value name take a value; the others are switches to the parser.
        if (option.valueName)
            parsed.setValueName(uiText(*option.valueName));
        parser.addOption(parsed);
    }
    // Qt's own error text is replaced where possible by one of ours, found by walking the
    // arguments again.
    if (!parser.parse(ours)) {
        // The first argument that is no option of ours; otherwise the last one lacks its value.
        for (qsizetype i = 1; i < ours.size(); ++i) {
            const QString &argument = ours.at(i);
            if (argument.startsWith(QLatin1Char('-')) && !optionNamed(bareName(argument)))
                return fail(uiText({"RIGA DI COMANDO", "Opzione Sconosciuta"}).arg(argument));
            const Option *option = optionNamed(bareName(argument));
            // A switch written as "--progress=1" is refused as taking no value.
            if (option && !option->valueName && argument.contains(QLatin1Char('=')))
                return fail(uiText({"RIGA DI COMANDO", "Senza Valore"}).arg(QStringLiteral("--") + option->names.constLast()));
            if (option && option->valueName && !argument.contains(QLatin1Char('=')))
                ++i;
        }
        // With no culprit found earlier, a last argument such as "--pdf" is an option missing its
        // value; its missingValue text is used, with --pdf filled in when it has a %1.
        if (const Option *option = optionNamed(bareName(ours.constLast())); option && option->missingValue) {
            const QString refusal = uiText(*option->missingValue);
            return fail(refusal.contains(QLatin1String("%1"))
                            ? refusal.arg(QStringLiteral("--") + option->names.constLast())
                            : refusal);
        }
        // Anything not diagnosed above keeps the parser's own message.
        return fail(parser.errorText());
    }
    // A bare word such as "brenzola foo" is refused as an unknown option.
    if (!parser.positionalArguments().isEmpty())
        return fail(uiText({"RIGA DI COMANDO", "Opzione Sconosciuta"}).arg(parser.positionalArguments().constFirst()));

    // In the order given: the last mode named is the one that runs, the last value the one kept.
    QHash<QString, qsizetype> taken;
    // optionNames lists one entry per occurrence, in the order given, so "--header A --header B"
    // applies A and then B; taken counts, per name, which of values(name) this occurrence
    // receives.
    for (const QString &name : parser.optionNames()) {
        // Cannot be null: the parse succeeded, so every name is one registered from the table.
        const Option *option = optionNamed(name);
        const QString spelled = QStringLiteral("--") + option->names.constLast();
        QString value;
        if (option->valueName)
            value = parser.values(name).value(taken[name]++);
        if (const Refusal refused = option->apply(request, value, spelled))
            return fail(*refused);
    }

    // The checks below run after all options are applied, so companion options may come before or
    // after their mode.
    if (request.kind == Request::Kind::Report && (request.formula.isEmpty() || request.pdfPath.isEmpty()))
        return fail(uiText({"RIGA DI COMANDO", "Report Incompleto"}));
    if (request.kind == Request::Kind::Catalogue && request.catalogueFolder.isEmpty())
        return fail(uiText({"RIGA DI COMANDO", "Catalogo Senza Cartella"}));
    // The pages' title is required, as in the wizard.
    if (request.kind == Request::Kind::Catalogue && request.header.isEmpty())
        return fail(uiText({"RIGA DI COMANDO", "Catalogo Senza Intestazione"}));
    if (request.kind == Request::Kind::Publish) {
        const QUrl url(request.ftpUrl, QUrl::StrictMode);
        if (request.ftpUrl.isEmpty())
            return fail(uiText({"RIGA DI COMANDO", "Pubblica Senza Server"}));
        const QString scheme = url.scheme();
        if (!url.isValid() || url.host().isEmpty() || url.userName().isEmpty()
            || (scheme != QLatin1String("ftp") && scheme != QLatin1String("ftps") && scheme != QLatin1String("sftp")))
            return fail(uiText({"PUBBLICAZIONE SICURA", "Indirizzo"}));
        // A password on the command line would show in the list of processes.
        if (!url.password().isEmpty())
            return fail(uiText({"RIGA DI COMANDO", "Password Nell Indirizzo"}));
    }
    if (request.kind == Request::Kind::Import && !request.levelId)
        return fail(uiText({"RIGA DI COMANDO", "Importa Senza Livello"}));
    // Columns come from --map or from a header row in the file; with neither, import is refused.
    if (request.kind == Request::Kind::Import && request.columnMap.isEmpty() && !request.headerRow)
        return fail(uiText({"RIGA DI COMANDO", "Importa Senza Colonne"}));
    // Export writes to the path given with --to, the field the catalogue also uses for its folder.
    if (request.kind == Request::Kind::Export && request.catalogueFolder.isEmpty())
        return fail(uiText({"RIGA DI COMANDO", "Esporta Senza File"}));
    // Comparing has_value refuses both "neither --level nor --list" and "both": exactly one must
    // be given.
    if (request.kind == Request::Kind::ChangeCosts && request.levelId.has_value() == request.exportListId.has_value())
        return fail(uiText({"RIGA DI COMANDO", "Costi Senza Livello"}));
    if (request.kind == Request::Kind::Reprice && request.levelId.has_value() == request.exportListId.has_value())
        return fail(uiText({"ARROTONDAMENTO", "Ricalcolo Richiede"}));
    // Needs --list and --to, and refuses --level.
    if (request.kind == Request::Kind::PriceChanges && (!request.exportListId || request.levelId || request.catalogueFolder.isEmpty()))
        return fail(uiText({"STORICO PREZZI", "Richiede"}));
    // Without --name the administrator's display name is the user name.
    if (request.kind == Request::Kind::CreateAdmin && request.displayName.isEmpty())
        request.displayName = request.userName;
    return request;
}

QString usage()
{
    // Two columns: the option and its value, then what it does, wrapped at 79 characters.
    constexpr int width = 79;
    // The second column starts at column 24: "  -v, --version" is 15 characters and is padded to
    // 24.
    constexpr int indent = 24;
    QString text = uiText({"RIGA DI COMANDO", "Uso"}) + u'\n' + uiText({"RIGA DI COMANDO", "Senza Opzioni"}) + QStringLiteral("\n\n");
    for (const Option &option : options()) {
        QStringList spelled;
        for (const QString &name : option.names)
            spelled.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
        QString left = QStringLiteral("  ") + spelled.join(QStringLiteral(", "));
        if (option.valueName)
            left += u' ' + uiText(*option.valueName);
        QStringList words;
        for (const UiString &part : option.description)
            words += uiText(part).split(u' ', Qt::SkipEmptyParts);

        QString line = left;
        // A first column of 22 characters or more leaves fewer than two spaces before the
        // description, so it gets its own line and the description starts on the next line,
        // indented.
        if (line.size() + 2 > indent) {
            text += line + u'\n';
            line.clear();
        }
        line = line.leftJustified(indent, u' ');
        bool lineHasWords = false;
        for (const QString &word : words) {
            // A word that would pass column 79 starts a new indented line; the first word of a
            // line is always placed, even a word longer than the line.
            if (lineHasWords && line.size() + 1 + word.size() > width) {
                text += line + u'\n';
                line = QString(indent, u' ');
                lineHasWords = false;
            }
            line += (lineHasWords ? QStringLiteral(" ") : QString()) + word;
            lineHasWords = true;
        }
        text += line + u'\n';
    }
    return text;
}

QString versionText()
{
    // The version comes from the build information, compiled into the program.
    return QStringLiteral("Brenzola %1").arg(QString::fromLatin1(build::version));
}

std::optional<QString> readPassword()
{
    // Only an interactive terminal gets the prompt and has echo turned off; piped input is read as
    // it is.
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
        if (tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios quiet = saved;
            // Clears only ECHO, so the line is still read in full when Enter is pressed.
            quiet.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    std::string line;
    const bool got = bool(std::getline(std::cin, line));
    if (terminal) {
        // Echo is restored, then a newline is written, since the Enter typed by the user was not
        // shown.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    // End of input before any character gives no password, while an empty line ended by Enter
    // gives an empty string, which is left to validateNewUser.
    if (!got && line.empty())
        return std::nullopt;
    // Drops the carriage return of a line ended by CRLF.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

int createAdmin(const QString &userName, const QString &displayName)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The password is read and checked before the database is opened, so input that is missing or
    // refused never reaches the database.
    const std::optional<QString> password = readPassword();
    if (!password) {
        err << uiText({"RIGA DI COMANDO", "Nessuna Password"}) << '\n';
        return 1;
    }
    if (Status s = accounts::validateNewUser(userName, displayName, *password); !s) {
        err << s.error() << '\n';
        return 1;
    }

    return onDatabase(QStringLiteral("brenzola-cli"), [&](QSqlDatabase db, const Preferences &prefs) {
        if (Status s = accounts::createFirstAdministrator(db, userName, displayName, *password); !s) {
            err << s.error() << '\n';
            return 1;
        }
        // Names both the new user and the connection the preferences chose, so the output shows
        // which database was changed.
        out << uiText({"RIGA DI COMANDO", "Admin Creato"}).arg(userName, prefs.connection->displayName()) << '\n';
        return 0;
    });
}

int onDatabase(const QString &connectionName, const std::function<int(QSqlDatabase db, const Preferences &prefs)> &work)
{
    QTextStream err(stderr);
    const auto store = settings::openStore();
    // Preferences come from the settings store; a missing or unreadable connection ends here with
    // its error and code 1.
    const Preferences prefs = readPreferences(*store);
    if (!prefs.connection) {
        err << prefs.connection.error() << '\n';
        return 1;
    }
    // Stays 1 only if work never runs; after a failed open the function returns early, without
    // calling database::close.
    int code = 1;
    {
        Result<QSqlDatabase> db = database::open(prefs.connection.value(), connectionName);
        if (!db) {
            err << db.error() << '\n';
            return 1;
        }
        code = work(db.value(), prefs);
    }
    // Runs whatever code work returned, so a failed command also closes its connection.
    database::close(connectionName);
    return code;
}

} // namespace brenzola::cli
