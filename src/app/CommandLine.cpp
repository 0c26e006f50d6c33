#include "app/CommandLine.h"

#include "core/LanguageStrings.h"

#include "BuildInfo.h"
#include "core/Accounts.h"
#include "core/Database.h"
#include "core/Settings.h"
#include "web/CatalogueWriter.h"

#include <QRegularExpression>
#include <QUrl>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace brenzola::cli {

Request parse(const QStringList &arguments)
{
    Request request;
    const auto fail = [&request](const QString &message) {
        request.kind = Request::Kind::Error;
        request.error = message;
        return request;
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const auto nextValue = [&](QString &target) {
            if (i + 1 >= arguments.size())
                return false;
            target = arguments.at(++i);
            return true;
        };
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            request.kind = Request::Kind::Version;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            request.kind = Request::Kind::Help;
        } else if (argument == QLatin1String("--create-admin")) {
            request.kind = Request::Kind::CreateAdmin;
            if (!nextValue(request.userName))
                return fail(QStringLiteral("--create-admin richiede lo username."));
        } else if (argument == QLatin1String("--report")) {
            request.kind = Request::Kind::Report;
            if (!nextValue(request.reportName))
                return fail(QStringLiteral("--report richiede il nome del report (per esempio rptListino.rpt)."));
        } else if (argument == QLatin1String("--where")) {
            if (!nextValue(request.formula))
                return fail(QStringLiteral("--where richiede la formula di selezione."));
        } else if (argument == QLatin1String("--pdf")) {
            if (!nextValue(request.pdfPath))
                return fail(QStringLiteral("--pdf richiede il file PDF da scrivere."));
        } else if (argument == QLatin1String("--progress")) {
            request.progress = true;
        } else if (argument == QLatin1String("--catalogue")) {
            request.kind = Request::Kind::Catalogue;
            QString id;
            bool ok = false;
            if (nextValue(id))
                request.listId = id.toLongLong(&ok);
            if (!ok || request.listId <= 0)
                return fail(QStringLiteral("--catalogue richiede il numero del listino."));
        } else if (argument == QLatin1String("--to")) {
            if (!nextValue(request.catalogueFolder))
                return fail(QStringLiteral("--to richiede la cartella di destinazione."));
        } else if (argument == QLatin1String("--header")) {
            if (!nextValue(request.header))
                return fail(QStringLiteral("--header richiede l'intestazione delle pagine."));
        } else if (argument == QLatin1String("--upper")) {
            if (!nextValue(request.upperText))
                return fail(QStringLiteral("--upper richiede il testo superiore."));
        } else if (argument == QLatin1String("--footer")) {
            if (!nextValue(request.footer))
                return fail(QStringLiteral("--footer richiede il messaggio a piè di pagina."));
        } else if (argument == QLatin1String("--background")) {
            if (!nextValue(request.backgroundPicture))
                return fail(QStringLiteral("--background richiede l'immagine di sfondo."));
        } else if (argument == QLatin1String("--background-color") || argument == QLatin1String("--text-color")) {
            QString &color = argument == QLatin1String("--text-color") ? request.textColor : request.backgroundColor;
            static const QRegularExpression html(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
            if (!nextValue(color) || !html.match(color).hasMatch())
                return fail(QStringLiteral("%1 richiede un colore come #RRGGBB.").arg(argument));
        } else if (argument == QLatin1String("--with-logo")) {
            request.withLogo = true;
        } else if (argument == QLatin1String("--theme")) {
            if (!nextValue(request.theme) || !catalogue::themeNamed(request.theme))
                return fail(uiText({"CATALOGO MODERNO", "Tema Sconosciuto"}).arg(request.theme));
        } else if (argument == QLatin1String("--with-list-header")) {
            request.withListHeader = true;
        } else if (argument == QLatin1String("--publish")) {
            request.kind = Request::Kind::Publish;
            if (!nextValue(request.publishFolder))
                return fail(QStringLiteral("--publish richiede la cartella del catalogo."));
        } else if (argument == QLatin1String("--ftp")) {
            if (!nextValue(request.ftpUrl))
                return fail(QStringLiteral("--ftp richiede l'indirizzo ftp://UTENTE@SERVER[:PORTA]/CARTELLA."));
        } else if (argument == QLatin1String("--cacert") || argument == QLatin1String("--key")
                   || argument == QLatin1String("--known-hosts")) {
            QString &file = argument == QLatin1String("--cacert") ? request.caFile
                : argument == QLatin1String("--key")              ? request.keyFile
                                                                  : request.knownHostsFile;
            if (!nextValue(file) || file.isEmpty())
                return fail(uiText({"PUBBLICAZIONE SICURA", "Richiede File"}).arg(argument));
        } else if (argument == QLatin1String("--changed-only")) {
            request.changedOnly = true;
        } else if (argument == QLatin1String("--send-mail")) {
            request.kind = Request::Kind::SendMail;
            QString id;
            bool ok = false;
            if (nextValue(id))
                request.mailId = id.toLongLong(&ok);
            if (!ok || request.mailId <= 0)
                return fail(QStringLiteral("--send-mail richiede il numero del messaggio."));
        } else if (argument == QLatin1String("--import")) {
            request.kind = Request::Kind::Import;
            if (!nextValue(request.importFile))
                return fail(QStringLiteral("--import richiede il file del fornitore."));
        } else if (argument == QLatin1String("--export") || argument == QLatin1String("--list")
                   || argument == QLatin1String("--level")) {
            if (argument == QLatin1String("--export"))
                request.kind = Request::Kind::Export;
            QString id;
            bool ok = false;
            const qint64 number = nextValue(id) ? id.toLongLong(&ok) : 0;
            if (!ok || number <= 0)
                return fail(QStringLiteral("%1 richiede un numero.").arg(argument));
            (argument == QLatin1String("--level") ? request.levelId : request.exportListId) = number;
        } else if (argument == QLatin1String("--map")) {
            if (!nextValue(request.columnMap))
                return fail(QStringLiteral("--map richiede le colonne, per esempio code=1,description=2,cost=5,vat=6."));
        } else if (argument == QLatin1String("--header-row")) {
            request.headerRow = true;
        } else if (argument == QLatin1String("--decimal")) {
            QString mark;
            if (!nextValue(mark) || (mark != u"," && mark != u"."))
                return fail(QStringLiteral("--decimal richiede il separatore decimale: \",\" oppure \".\"."));
            request.decimal = mark.front();
        } else if (argument == QLatin1String("--dry-run")) {
            request.dryRun = true;
        } else if (argument == QLatin1String("--level-column")) {
            request.levelColumn = true;
        } else if (argument == QLatin1String("--change-costs")) {
            request.kind = Request::Kind::ChangeCosts;
            if (!nextValue(request.percent))
                return fail(QStringLiteral("--change-costs richiede la percentuale, per esempio +4,5."));
        } else if (argument == QLatin1String("--reprice")) {
            request.kind = Request::Kind::Reprice;
        } else if (argument == QLatin1String("--backup") || argument == QLatin1String("--restore")) {
            request.kind = argument == QLatin1String("--backup") ? Request::Kind::Backup : Request::Kind::Restore;
            if (!nextValue(request.backupFile) || request.backupFile.isEmpty())
                return fail(uiText({"BACKUP E RIPRISTINO", "Richiede File"}).arg(argument));
        } else if (argument == QLatin1String("--price-changes")) {
            request.kind = Request::Kind::PriceChanges;
        } else if (argument == QLatin1String("--since")) {
            QString day;
            if (nextValue(day))
                request.since = QDate::fromString(day, Qt::ISODate);
            if (!request.since.isValid())
                return fail(uiText({"STORICO PREZZI", "Data Errata"}));
        } else if (argument == QLatin1String("--name")) {
            if (!nextValue(request.displayName))
                return fail(QStringLiteral("--name richiede il nome dell'utente."));
        } else if (argument.startsWith(QLatin1String("-platform")) || argument.startsWith(QLatin1String("-style"))) {
            // Qt's own options for the windows; Qt takes them.
            ++i;
        } else {
            return fail(QStringLiteral("Opzione sconosciuta: %1").arg(argument));
        }
    }
    if (request.kind == Request::Kind::Report && (request.formula.isEmpty() || request.pdfPath.isEmpty()))
        return fail(QStringLiteral("--report richiede anche --where FORMULA e --pdf FILE."));
    if (request.kind == Request::Kind::Catalogue && request.catalogueFolder.isEmpty())
        return fail(QStringLiteral("--catalogue richiede anche --to CARTELLA."));
    // The pages' title is required, as in the wizard.
    if (request.kind == Request::Kind::Catalogue && request.header.isEmpty())
        return fail(QStringLiteral("--catalogue richiede anche --header TESTO (l'intestazione delle pagine)."));
    if (request.kind == Request::Kind::Publish) {
        const QUrl url(request.ftpUrl, QUrl::StrictMode);
        if (request.ftpUrl.isEmpty())
            return fail(QStringLiteral("--publish richiede anche --ftp ftp://UTENTE@SERVER[:PORTA]/CARTELLA."));
        const QString scheme = url.scheme();
        if (!url.isValid() || url.host().isEmpty() || url.userName().isEmpty()
            || (scheme != QLatin1String("ftp") && scheme != QLatin1String("ftps") && scheme != QLatin1String("sftp")))
            return fail(uiText({"PUBBLICAZIONE SICURA", "Indirizzo"}));
        // A password on the command line would show in the list of processes.
        if (!url.password().isEmpty())
            return fail(QStringLiteral("--ftp non accetta la password nell'indirizzo: si legge dallo standard input."));
    }
    if (request.kind == Request::Kind::Import && !request.levelId)
        return fail(QStringLiteral("--import richiede anche --level LIVELLO."));
    if (request.kind == Request::Kind::Import && request.columnMap.isEmpty() && !request.headerRow)
        return fail(QStringLiteral("--import richiede --map COLONNE oppure --header-row (colonne dalle intestazioni)."));
    if (request.kind == Request::Kind::Export && request.catalogueFolder.isEmpty())
        return fail(QStringLiteral("--export richiede anche --to FILE.xlsx oppure --to FILE.csv."));
    if (request.kind == Request::Kind::ChangeCosts && request.levelId.has_value() == request.exportListId.has_value())
        return fail(QStringLiteral("--change-costs richiede --level LIVELLO oppure --list LISTINO."));
    if (request.kind == Request::Kind::Reprice && request.levelId.has_value() == request.exportListId.has_value())
        return fail(uiText({"ARROTONDAMENTO", "Ricalcolo Richiede"}));
    if (request.kind == Request::Kind::PriceChanges && (!request.exportListId || request.levelId || request.catalogueFolder.isEmpty()))
        return fail(uiText({"STORICO PREZZI", "Richiede"}));
    if (request.kind == Request::Kind::CreateAdmin && request.displayName.isEmpty())
        request.displayName = request.userName;
    return request;
}

QString usage()
{
    return QStringLiteral("Uso: brenzola [--version] [--create-admin USERNAME --name \"Nome\"]\n"
                          "               [--report NOME --where FORMULA --pdf FILE [--progress]]\n"
                          "               [--catalogue LISTINO --to CARTELLA --header TESTO [--upper TESTO]\n"
                          "                [--footer TESTO] [--background IMMAGINE] [--background-color #RRGGBB]\n"
                          "                [--text-color #RRGGBB] [--with-logo] [--with-list-header]\n"
                          "                [--theme classico|moderno]]\n"
                          "               [--publish CARTELLA --ftp ftp[s]|sftp://UTENTE@SERVER[:PORTA]/CARTELLA\n"
                          "                [--cacert FILE] [--key FILE] [--known-hosts FILE] [--changed-only]]\n"
                          "               [--send-mail MESSAGGIO]\n"
                          "               [--import FILE --level LIVELLO [--map code=1,description=2,unit=3,cost=4,vat=5]\n"
                          "                [--header-row] [--decimal , | .] [--dry-run]]\n"
                          "               [--export LISTINO --to FILE.xlsx|FILE.csv [--level LIVELLO] [--level-column]]\n"
                          "               [--change-costs PERCENTUALE --level LIVELLO | --list LISTINO]\n"
                          "               [--reprice --level LIVELLO | --list LISTINO] [--backup FILE] [--restore FILE]\n"
                          "  senza opzioni      avvia Brenzola\n"
                          "  --version          mostra la versione\n"
                          "  --create-admin U   crea l'amministratore U (tutti i permessi);\n"
                          "                     la password si legge dallo standard input\n"
                          "  --name \"Nome\"      il nome dell'amministratore, mostrato nel titolo\n"
                          "  --report NOME      scrive il report NOME (per esempio rptListino.rpt) in un PDF,\n"
                          "                     senza finestre: --where \"{tblListini.IDListino} = 1\" --pdf F;\n"
                          "                     con --progress scrive una riga ogni 100 pagine sullo\n"
                          "                     standard error\n"
                          "  --catalogue N      scrive il catalogo HTML del listino N nella cartella --to,\n"
                          "                     come l'autocomposizione, e ne stampa il percorso; con\n"
                          "                     --theme moderno una pagina HTML5 con la ricerca\n"
                          "  --publish C        invia i file della cartella C alla cartella del server FTP\n"
                          "                     di --ftp; la password si legge dallo standard input\n"
                          "  --send-mail N      invia il messaggio N ai suoi destinatari con il server di\n"
                          "                     posta delle impostazioni e ne stampa il dialogo;\n"
                          "                     esce con 0 se il server ha accettato ogni destinatario,\n"
                          "                     con 2 se ne ha accettati alcuni e rifiutati altri (elencati),\n"
                          "                     con 1 se il messaggio non è partito (server o messaggio\n"
                          "                     mancante, tutti i destinatari rifiutati, errore)\n"
                          "  --import F         importa il listino del fornitore F (csv, txt, xlsx) nel livello;\n"
                          "                     stampa i conteggi e le righe rifiutate; con --dry-run non scrive\n"
                          "                     e stampa costo e prezzo, prima e dopo, delle voci modificate;\n"
                          "                     --decimal dice il separatore decimale dei numeri scritti come\n"
                          "                     testo (altrimenti lo dicono i numeri di ogni colonna);\n"
                          "                     esce con 0 se ogni riga è stata scritta (o lo sarebbe),\n"
                          "                     con 2 se alcune righe sono state scritte e altre rifiutate,\n"
                          "                     con 1 se nulla è stato scritto (argomento errato, file\n"
                          "                     illeggibile, livello mancante, tutte le righe rifiutate, errore)\n"
                          "  --export N         esporta il listino N (o il livello di --level) in xlsx o csv\n"
                          "  --change-costs P   varia del P per cento i costi sotto il livello o il listino\n")
        + QStringLiteral("  ") + uiText({"ARROTONDAMENTO", "Uso Ricalcolo"}) + u'\n'
        + QStringLiteral("  ") + uiText({"BACKUP E RIPRISTINO", "Uso Backup"}) + u'\n'
        + QStringLiteral("  ") + uiText({"BACKUP E RIPRISTINO", "Uso Ripristino"}) + u'\n'
        + QStringLiteral("  ") + uiText({"STORICO PREZZI", "Uso"}) + u'\n'
        + QStringLiteral("  ") + uiText({"PUBBLICAZIONE SICURA", "Uso Cacert"}) + u'\n'
        + QStringLiteral("  ") + uiText({"PUBBLICAZIONE SICURA", "Uso Key"}) + u'\n'
        + QStringLiteral("  ") + uiText({"PUBBLICAZIONE SICURA", "Uso Known Hosts"}) + u'\n'
        + QStringLiteral("  ") + uiText({"PUBBLICAZIONE SICURA", "Uso Changed Only"}) + u'\n';
}

QString versionText()
{
    return QStringLiteral("Brenzola %1").arg(QString::fromLatin1(build::version));
}

std::optional<QString> readPassword()
{
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
        if (tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios quiet = saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    std::string line;
    const bool got = bool(std::getline(std::cin, line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (!got && line.empty())
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

int createAdmin(const QString &userName, const QString &displayName)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const std::optional<QString> password = readPassword();
    if (!password) {
        err << "Nessuna password letta dallo standard input.\n";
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
        out << QStringLiteral("Amministratore %1 creato nel database %2.\n").arg(userName, prefs.connection->displayName());
        return 0;
    });
}

int onDatabase(const QString &connectionName, const std::function<int(QSqlDatabase db, const Preferences &prefs)> &work)
{
    QTextStream err(stderr);
    const auto store = settings::openStore();
    const Preferences prefs = readPreferences(*store);
    if (!prefs.connection) {
        err << prefs.connection.error() << '\n';
        return 1;
    }
    int code = 1;
    {
        Result<QSqlDatabase> db = database::open(prefs.connection.value(), connectionName);
        if (!db) {
            err << db.error() << '\n';
            return 1;
        }
        code = work(db.value(), prefs);
    }
    database::close(connectionName);
    return code;
}

} // namespace brenzola::cli
