/*
 * Describes the main window's commands, menu-bar titles and bands as constexpr tables, so menus,
 * tool bars and the tree's context menu can be built from data. The tables are linked only by
 * UTF-8 keys. A band's tools name commandTable keys, or menuTitleTable keys in bndMenu. A menu
 * title and a command's submenu both name a bandTable entry. The commands:: look-ups turn a
 * QString name back into an entry, so a key renamed in one table must be renamed wherever it is
 * listed.
 */
#pragma once

#include "core/CurrentUser.h"
#include "core/LanguageStrings.h"

#include <QString>
#include <QStringList>

#include <span>
#include <string_view>

namespace brenzola {

// What a tool shows: a text of the language file, or a fixed text (UTF-8) that no language
// file changes; nullptr is no text at all.
class CommandCaption {
public:
    // Stores only the string's index so the caption fits in a constexpr table; m_fixed stays
    // nullptr, so text() goes through the language file.
    constexpr CommandCaption(UiString text) : m_string(text.index()) {}
    // The tables' nullptr also lands here, leaving both members unset; that is the state isSet()
    // reports as false.
    constexpr CommandCaption(const char *fixedText) : m_fixed(fixedText) {}

    // An index of -1 means no language string; any index from 0 up counts as set, as does any
    // non-null fixed text.
    constexpr bool isSet() const { return m_string >= 0 || m_fixed; }
    QString text() const;

private:
    // -1 until the UiString constructor stores a real index.
    int m_string = -1;
    const char *m_fixed = nullptr;
};

// One command of the main window. The same command may stand in several bands (a menu, a tool
// bar, the tree's context menu); it keeps one key, one permission and one action everywhere.
struct CommandInfo {
    // Looked up exactly and case-sensitively, so "mnuFileProprietà" must be written with its
    // accent in every band that lists it.
    std::string_view key;            // UTF-8, spelled as the tool is named, accents included
    CommandCaption caption;          // menus, and the confirmation's caption
    CommandCaption toolBarCaption;   // the tool bars' own caption; nullptr: the caption
    int picture;                     // GIF number, 0 = none
    Permission permission;
    // True when the command asks before it runs; the question's caption comes from
    // confirmationCaption().
    bool confirm;
    // Defaulted so that rows which open no window can end before this field; an empty view gives
    // an empty windowName().
    std::string_view opens = {};     // the window it opens; the main window knows how
    // Must equal a BandInfo name, as "popNuovo" does for mnuFileNuovo; any other name makes
    // findBand() give nullptr.
    std::string_view submenu = {};   // band it opens as a submenu (and a tool-bar drop-down)
    // In commandTable only mnuRinomina sets this to false, and no band lists it.
    bool inMenus = true;             // false: reachable by its keyboard shortcut only

    // The length is passed explicitly because a string_view need not end in a null, and decoding
    // as UTF-8 keeps accented keys equal to their QString spelling.
    QString keyText() const { return QString::fromUtf8(key.data(), qsizetype(key.size())); }
    QString windowName() const { return QString::fromUtf8(opens.data(), qsizetype(opens.size())); }
    QString submenuName() const { return QString::fromUtf8(submenu.data(), qsizetype(submenu.size())); }
    QString captionText() const { return caption.text(); }
    QString toolBarCaptionText() const;
    // Tool tips follow the tool-bar caption, not the menu caption, with the "&" that marks a
    // shortcut letter removed.
    QString toolTipText() const { return StripAmpersand(toolBarCaptionText()); }
    // "Brenzola [" + the caption without "&" + "]"
    QString confirmationCaption() const;
};

// Each row fills CommandInfo's fields in order, and a row that stops early takes the member
// defaults. So mnuFileNuovo's trailing {} is an empty opens and "popNuovo" its submenu.
// mnuRinomina's {}, {}, false leaves both empty and keeps it out of menus. Keys must stay unique,
// because find()'s index keeps a single row per key.
inline constexpr CommandInfo commandTable[] = {
    // key                              caption                                            tool bar                                              pic  needs                     confirm  opens
    {"mnuFileNuovo",                    UiString{"MENU FILE", "Nuovo"},                    nullptr,                                              101, Permission::Scrittura,    false, {}, "popNuovo"},
    {"mnuFileApri",                     UiString{"MENU FILE", "Apri"},                     UiString{"FINESTRE PRINCIPALI", "Barra Apri"},        102, Permission::Lettura,      false},
    {"mnuFileChiudi",                   UiString{"MENU FILE", "Chiudi"},                   UiString{"FINESTRE PRINCIPALI", "Barra Chiudi"},      103, Permission::None,         true},
    {"mnuFileImpostaStampante",         UiString{"MENU FILE", "Imposta stampante"},        nullptr,                                              104, Permission::None,         false},
    {"mnuFileAnteprimaDiStampa",        UiString{"MENU FILE", "Anteprima di stampa"},      UiString{"FINESTRE PRINCIPALI", "Barra Anteprima"},   105, Permission::Stampa,       false},
    {"mnuFileStampa",                   UiString{"MENU FILE", "Stampa"},                   UiString{"FINESTRE PRINCIPALI", "Barra Stampa"},      106, Permission::Stampa,       false},
    {"mnuFileProprietà",                UiString{"MENU FILE", "Proprietà"},                UiString{"FINESTRE PRINCIPALI", "Barra Proprieta"},   107, Permission::Lettura,      false},
    {"mnuFileEsci",                     UiString{"MENU FILE", "Esci"},                     nullptr,                                              0,   Permission::None,         true},
    // The restore asks its own question, which names the backup's date and rows.
    {"mnuFileBackup",                   UiString{"BACKUP E RIPRISTINO", "Backup"},         nullptr,                                              0,   Permission::Impostazioni, false},
    {"mnuFileRipristina",               UiString{"BACKUP E RIPRISTINO", "Ripristina"},     nullptr,                                              0,   Permission::Impostazioni, false},
    {"mnuNuovoListino",                 UiString{"MENU NUOVO", "Listino"},                 nullptr,                                              108, Permission::Scrittura,    false},
    {"mnuNuovoLivello",                 UiString{"MENU NUOVO", "Livello"},                 nullptr,                                              109, Permission::Scrittura,    false},
    {"mnuNuovoVoceListino",             UiString{"MENU NUOVO", "Voce Listino"},            nullptr,                                              110, Permission::Scrittura,    false},
    {"mnuModificaAnnulla",              UiString{"MENU MODIFICA", "Annulla"},              UiString{"FINESTRE PRINCIPALI", "Barra Annulla"},     111, Permission::Scrittura,    true},
    {"mnuModificaCopia",                UiString{"MENU MODIFICA", "Copia"},                UiString{"FINESTRE PRINCIPALI", "Barra Copia"},       113, Permission::Scrittura,    false},
    {"mnuModificaIncolla",              UiString{"MENU MODIFICA", "Incolla"},              UiString{"FINESTRE PRINCIPALI", "Barra Incolla"},     114, Permission::Scrittura,    true},
    {"mnuModificaElimina",              UiString{"MENU MODIFICA", "Elimina"},              UiString{"FINESTRE PRINCIPALI", "Barra Elimina"},     115, Permission::Scrittura,    true},
    {"mnuModificaCerca",                UiString{"MENU MODIFICA", "Cerca"},                UiString{"FINESTRE PRINCIPALI", "Barra Cerca"},       116, Permission::Lettura,      false, "frmCerca"},
    {"mnuVisualizzaEsploraListino",     UiString{"MENU VISUALIZZA", "Esplora"},            UiString{"FINESTRE PRINCIPALI", "Barra Esplora"},     126, Permission::Lettura,      false},
    {"mnuImpostazioniAnagraficaDitta",  UiString{"MENU IMPOSTAZIONI", "Anagrafica Ditta"}, nullptr,                                              135, Permission::Impostazioni, false, "frmAnagraficaDitta"},
    {"mnuImpostazioniGenerali",         UiString{"MENU IMPOSTAZIONI", "Generali"},         nullptr,                                              137, Permission::Impostazioni, false, "frmImpostazioniGenerali"},
    {"mnuImpostazioniValute",           UiString{"MENU IMPOSTAZIONI", "Valute"},           nullptr,                                              125, Permission::Impostazioni, false, "frmImpostazioniValute"},
    {"mnuStrumentiAgendaInternet",      UiString{"MENU STRUMENTI", "Agenda Internet"},     UiString{"FINESTRE PRINCIPALI", "Barra Agenda"},      123, Permission::Lettura,      false, "frmAgendaInternet"},
    {"mnuStrumentiRubrica",             UiString{"MENU STRUMENTI", "Rubrica"},             UiString{"FINESTRE PRINCIPALI", "Barra Rubrica"},     124, Permission::Rubrica,      false, "frmRubrica"},
    {"mnuStrumentiGeneratoreHTML",      UiString{"MENU STRUMENTI", "Generatore HTML"},     UiString{"FINESTRE PRINCIPALI", "Barra Generatore"},  132, Permission::None,         false},
    {"mnuStrumentiMailer",              UiString{"MENU STRUMENTI", "Mailer"},              UiString{"FINESTRE PRINCIPALI", "Barra Mailer"},      130, Permission::Lettura,      false, "frmMailEditor"},
    {"mnuStrumentiWebBrowser",          UiString{"MENU STRUMENTI", "Web Browser"},         UiString{"FINESTRE PRINCIPALI", "Barra Web Browser"}, 133, Permission::None,         false, "frmWebBrowser"},
    {"mnuStrumentiGestioneUtenti",      UiString{"MENU STRUMENTI", "Utenti"},              UiString{"FINESTRE PRINCIPALI", "Barra Utenti"},      134, Permission::Admin,        false, "frmGestioneUtenti"},
    {"mnuStrumentiImportaListino",      UiString{"MENU LISTINI FORNITORE", "Importa listino"}, nullptr,                                             0,   Permission::Scrittura,    false},
    {"mnuStrumentiEsporta",             UiString{"MENU LISTINI FORNITORE", "Esporta"},     nullptr,                                              0,   Permission::Lettura,      false},
    {"mnuStrumentiVariazioneCosti",     UiString{"MENU LISTINI FORNITORE", "Variazione costi"}, nullptr,                                             0,   Permission::Scrittura,    false},
    {"mnuStrumentiVariazioniPrezzi",    UiString{"STORICO PREZZI", "Menu"},                nullptr,                                              0,   Permission::Lettura,      false},
    {"mnuTavrenLiveUpdate",             UiString{"MENU AIUTO", "Tavren Live Update"},      nullptr,                                              0,   Permission::None,         false},
    {"mnuGuidaInLinea",                 UiString{"MENU AIUTO", "Guida in linea"},          nullptr,                                              127, Permission::None,         false},
    {"mnuSommario",                     UiString{"MENU AIUTO", "Sommario"},                nullptr,                                              128, Permission::None,         false},
    {"mnuInformazioni",                 UiString{"MENU AIUTO", "Informazioni"},            nullptr,                                              0,   Permission::None,         false, "frmAboutBox"},
    // Renaming in place starts in the tree (F2); as a command it gets the same permission
    // check as every other change of a node.
    {"mnuRinomina",                     UiString{"FINESTRE PRINCIPALI", "Rinomina"},       nullptr,                                              0,   Permission::Scrittura,    false, {}, {}, false},
};

// The entries of the menu bar. They only open their drop-down menus; choosing one runs nothing.
struct MenuTitleInfo {
    // One of the keys bndMenu lists; findMenuTitle() matches it exactly.
    std::string_view key;
    // Always a language-file string, unlike commands, which may carry a fixed text.
    UiString caption;
    // Names the drop-down band the title opens; every row here names a band of kind DropDown.
    std::string_view band;

    QString keyText() const { return QString::fromUtf8(key.data(), qsizetype(key.size())); }
};

// bndMenu lists these same six keys in this same order.
inline constexpr MenuTitleInfo menuTitleTable[] = {
    {"mnuFile", UiString{"MENU FILE", "Titolo"}, "popFile"},
    {"mnuModifica", UiString{"MENU MODIFICA", "Titolo"}, "popModifica"},
    {"mnuVisualizza", UiString{"MENU VISUALIZZA", "Titolo"}, "popVisualizza"},
    {"mnuImpostazioni", UiString{"MENU IMPOSTAZIONI", "Titolo"}, "popImpostazioni"},
    {"mnuStrumenti", UiString{"MENU STRUMENTI", "Titolo"}, "popStrumenti"},
    {"mnuAiuto", UiString{"MENU AIUTO", "Titolo"}, "popAiuto"},
};

// StatusBar and DockedPane bands have empty tool lists in bandTable; only bndMenu is a MenuBar.
enum class BandKind { MenuBar, ToolBar, StatusBar, DropDown, SubMenu, ContextMenu, DockedPane };

// Marks a separator line between two tools of a band.
inline constexpr std::string_view bandSeparator = "|";

namespace band_tools {
// Holds menu-title keys, not command keys, so find() gives nullptr for them and findMenuTitle() is
// the look-up for this band's tools.
inline constexpr std::string_view bndMenu[] = {"mnuFile", "mnuModifica", "mnuVisualizza",
                                               "mnuImpostazioni", "mnuStrumenti", "mnuAiuto"};
// Each "|" must equal bandSeparator exactly, because toolKeys() passes it through unchanged as the
// separator marker.
inline constexpr std::string_view barToolbar[] = {
    "mnuFileNuovo", "|", "mnuFileApri", "mnuFileChiudi", "|", "mnuFileAnteprimaDiStampa", "mnuFileStampa", "|",
    "mnuFileProprietà", "|", "mnuModificaAnnulla", "|", "mnuModificaCopia", "mnuModificaIncolla", "|",
    "mnuModificaElimina", "|", "mnuModificaCerca"};
// Backup and restore are listed only in this band.
inline constexpr std::string_view popFile[] = {
    "mnuFileNuovo", "|", "mnuFileApri", "mnuFileChiudi", "|", "mnuFileImpostaStampante", "mnuFileAnteprimaDiStampa",
    "|", "mnuFileStampa", "mnuFileProprietà", "|", "mnuFileBackup", "mnuFileRipristina", "|", "mnuFileEsci"};
// The same commands as the tool bar's second half, each keeping the permission and confirmation of
// its single table row.
inline constexpr std::string_view popModifica[] = {"mnuModificaAnnulla", "|", "mnuModificaCopia", "mnuModificaIncolla",
                                                   "|", "mnuModificaElimina", "|", "mnuModificaCerca"};
// Each of the three settings commands opens its own window, named in its opens field.
inline constexpr std::string_view popImpostazioni[] = {"mnuImpostazioniAnagraficaDitta", "|", "mnuImpostazioniGenerali",
                                                       "|", "mnuImpostazioniValute"};
// A single tool, so no separator is needed.
inline constexpr std::string_view popVisualizza[] = {"mnuVisualizzaEsploraListino"};
// mnuTavrenLiveUpdate stands alone between two separators.
inline constexpr std::string_view popAiuto[] = {"mnuGuidaInLinea", "mnuSommario", "|", "mnuTavrenLiveUpdate", "|",
                                                "mnuInformazioni"};
// Reached through mnuFileNuovo's submenu field rather than through a menu title; it has no
// separators.
inline constexpr std::string_view popNuovo[] = {"mnuNuovoListino", "mnuNuovoLivello", "mnuNuovoVoceListino"};
// The tree's context menu mixes commands from several menus. Each keeps the one key, permission
// and confirmation it has everywhere else.
inline constexpr std::string_view popNode[] = {"mnuFileNuovo", "mnuFileChiudi", "|", "mnuModificaCopia",
                                               "mnuModificaIncolla", "mnuModificaElimina", "|",
                                               "mnuVisualizzaEsploraListino", "|", "mnuStrumentiImportaListino",
                                               "mnuStrumentiEsporta", "mnuStrumentiVariazioneCosti", "|",
                                               "mnuFileProprietà"};
// mnuStrumentiVariazioniPrezzi is listed only here, as is mnuStrumentiGestioneUtenti apart from
// barStrumenti.
inline constexpr std::string_view popStrumenti[] = {
    "mnuStrumentiAgendaInternet", "mnuStrumentiRubrica", "|", "mnuStrumentiGeneratoreHTML", "mnuStrumentiMailer",
    "mnuStrumentiWebBrowser", "|", "mnuStrumentiImportaListino", "mnuStrumentiEsporta", "mnuStrumentiVariazioneCosti",
    "mnuStrumentiVariazioniPrezzi", "|", "mnuStrumentiGestioneUtenti"};
// Starts with mnuVisualizzaEsploraListino, which also stands in popVisualizza and popNode.
inline constexpr std::string_view barStrumenti[] = {
    "mnuVisualizzaEsploraListino", "mnuStrumentiGeneratoreHTML", "|", "mnuStrumentiAgendaInternet",
    "mnuStrumentiRubrica", "|", "mnuStrumentiMailer", "mnuStrumentiWebBrowser", "|", "mnuStrumentiGestioneUtenti"};
} // namespace band_tools

// A menu, tool bar or pane of the main window and the tools that stand in it, in order.
struct BandInfo {
    // Matched by findBand(), by menu titles' band field and by commands' submenu field.
    std::string_view name;
    // A string literal here picks the fixed-text constructor, so that caption never changes with
    // the language file; the tool bars and the docked pane use language strings.
    CommandCaption caption;
    BandKind kind;
    // Views one of the band_tools arrays; these are constexpr arrays with static storage, so the
    // span never dangles. It is empty for bands that hold no tools.
    std::span<const std::string_view> tools;

    QString nameText() const { return QString::fromUtf8(name.data(), qsizetype(name.size())); }
    QString captionText() const { return caption.text(); }
    // The keys in order, with bandSeparator where a line separates two groups.
    QStringList toolKeys() const;
};

// Every name referred to by menuTitleTable's band field or commandTable's submenu field appears
// here. Each tool list is given by the band_tools array of the same name.
inline constexpr BandInfo bandTable[] = {
    {"bndMenu", "Menù Principale", BandKind::MenuBar, band_tools::bndMenu},
    {"barToolbar", UiString{"FINESTRE PRINCIPALI", "Barra Listini"}, BandKind::ToolBar, band_tools::barToolbar},
    {"bndStatusBar", "Barra di stato", BandKind::StatusBar, {}},
    {"popFile", "Listini", BandKind::DropDown, band_tools::popFile},
    {"popModifica", "Modifica", BandKind::DropDown, band_tools::popModifica},
    {"popImpostazioni", "Impostazioni", BandKind::DropDown, band_tools::popImpostazioni},
    {"popVisualizza", "Visualizza", BandKind::DropDown, band_tools::popVisualizza},
    {"popAiuto", "Band9", BandKind::DropDown, band_tools::popAiuto},
    {"barTreeView", UiString{"FINESTRE PRINCIPALI", "Pannello Livelli"}, BandKind::DockedPane, {}},
    {"popNuovo", "Nuovo", BandKind::SubMenu, band_tools::popNuovo},
    {"popNode", "Node", BandKind::ContextMenu, band_tools::popNode},
    {"popStrumenti", "Strumenti", BandKind::DropDown, band_tools::popStrumenti},
    {"barStrumenti", UiString{"FINESTRE PRINCIPALI", "Barra Strumenti"}, BandKind::ToolBar, band_tools::barStrumenti},
};

namespace commands {

// Exact, case-sensitive look-ups; nullptr for any other name.
const CommandInfo *find(const QString &key);
// Takes a key from bndMenu's tool list.
const MenuTitleInfo *findMenuTitle(const QString &key);
// Takes a name such as "popNuovo", from submenuName() or from a menu title's band field.
const BandInfo *findBand(const QString &name);

// Gives "|" as a QString, for comparing the entries of toolKeys() against the separator.
inline QString separatorText() { return QString::fromUtf8(bandSeparator.data(), qsizetype(bandSeparator.size())); }

} // namespace commands
} // namespace brenzola
