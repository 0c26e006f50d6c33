/*
 * Turns what is selected in the price-list tree into the command rules that need no window: the
 * selection kind read from a node key, which menu commands are enabled, whether a typed name is
 * accepted and how much of it is stored, and what a print request restricts. Each function depends
 * only on its arguments, so callers may ask again whenever the selection or the flags change.
 */
#include "pricelist/NodeCommands.h"

#include "core/LanguageStrings.h"

namespace brenzola {

SelectionKind selectionKindOf(const QString &key)
{
    // A text that parseNodeKey refuses, an empty key included, selects nothing, so every command
    // that needs a node is disabled.
    const auto parsed = parseNodeKey(key);
    if (!parsed)
        return SelectionKind::None;
    switch (parsed->kind) {
    case NodeKind::List:
        return SelectionKind::List;
    case NodeKind::Level:
        return SelectionKind::Level;
    case NodeKind::Item:
        return SelectionKind::Item;
    }
    // Reached only for a kind outside the three handled above.
    return SelectionKind::None;
}

QList<CommandState> menuStates(SelectionKind selection, bool undoAvailable, bool clipboardHoldsNode)
{
    const bool list = selection == SelectionKind::List;
    const bool level = selection == SelectionKind::Level;
    const bool item = selection == SelectionKind::Item;
    const bool any = selection != SelectionKind::None;
    // The new-list command is enabled whatever is selected, paste follows only the clipboard flag
    // and undo only the undo flag. Example: with a level selected, the new-level and new-item
    // commands are enabled, while closing and the HTML generator, which need a list, are not.
    return {
        {QStringLiteral("mnuFileChiudi"), list},
        {QStringLiteral("mnuFileAnteprimaDiStampa"), any},
        {QStringLiteral("mnuFileStampa"), any},
        {QString::fromUtf8("mnuFileProprietà"), any},
        {QStringLiteral("mnuNuovoListino"), true},
        {QStringLiteral("mnuNuovoLivello"), list || level},
        {QStringLiteral("mnuNuovoVoceListino"), level || item},
        {QStringLiteral("mnuModificaAnnulla"), undoAvailable},
        {QStringLiteral("mnuModificaCopia"), any},
        {QStringLiteral("mnuModificaElimina"), any},
        {QStringLiteral("mnuModificaIncolla"), clipboardHoldsNode},
        {QStringLiteral("mnuVisualizzaEsploraListino"), list || level},
        {QStringLiteral("mnuStrumentiGeneratoreHTML"), list},
    };
}

bool isAcceptableNodeName(const QString &text)
{
    if (text.isEmpty())
        return false;
    // The first forbidden character refuses the whole name, so "a/b" fails at the slash.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'%':
        case u'<':
        case u'>':
        case u'\\':
        case u'/':
        case u'[':
        case u']':
            return false;
        default:
            break;
        }
    }
    return true;
}

int storedNameLength(NodeKind kind)
{
    return kind == NodeKind::Item ? 100 : 50;
}

QString storedNodeName(NodeKind kind, const QString &text)
{
    // left() returns the whole text when it is shorter: a 30-character level name is stored
    // unchanged, while a 120-character item description loses its last 20 characters.
    return text.left(storedNameLength(kind));
}

QString newLevelName()
{
    return QStringLiteral("Nuovo livello");
}

std::optional<PrintRequest> printRequest(const ParsedNodeKey &node, std::optional<qint64> itemLevelId)
{
    // All three kinds print the same report file; only the title and the selection formula differ.
    // For example, level 7 gives {tblVociListini.IDLivello} = 7.
    const QString report = QStringLiteral("rptListino.rpt");
    switch (node.kind) {
    case NodeKind::List:
        return PrintRequest{uiText({"FINESTRA LISTINO", "Titolo"}), report,
                            QStringLiteral("{tblListini.IDListino} = %1").arg(node.id)};
    case NodeKind::Level:
        return PrintRequest{uiText({"FINESTRA LIVELLO", "Titolo"}), report,
                            QStringLiteral("{tblVociListini.IDLivello} = %1").arg(node.id)};
    case NodeKind::Item:
        // An item's formula names its level too, so without the level identifier no request is
        // made.
        if (!itemLevelId)
            return std::nullopt;
        return PrintRequest{uiText({"FINESTRA VOCI LISTINO", "Titolo"}), report,
                            QStringLiteral("{tblVociListini.IDVoceListino} = %1 And {tblVociListini.IDLivello} = %2")
                                .arg(node.id)
                                .arg(*itemLevelId)};
    }
    return std::nullopt;
}

} // namespace brenzola
