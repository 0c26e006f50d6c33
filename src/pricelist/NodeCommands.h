#pragma once

#include "pricelist/NodeKey.h"

#include <QList>
#include <QString>

#include <optional>

namespace brenzola {

// The rules of the commands on the nodes of the price-list tree that need no window.

// What is selected in the tree, as the commands see it.
enum class SelectionKind { None, List, Level, Item };

// The kind of a node key; None for an empty text or anything that is not a key.
SelectionKind selectionKindOf(const QString &key);

struct CommandState {
    QString key;
    bool enabled;

    friend bool operator==(const CommandState &, const CommandState &) = default;
};

// The enabled state of every command that depends on the selection, on whether a deletion
// can be undone and on whether a node was copied. Commands not listed do not depend on them.
QList<CommandState> menuStates(SelectionKind selection, bool undoAvailable, bool clipboardHoldsNode);

// A name typed over a node: refused when empty or when it holds any of % < > \ / [ ].
bool isAcceptableNodeName(const QString &text);

// How much of a typed name is stored: 50 characters of a list title or a level name, 100 of
// an item description. The node keeps showing everything that was typed.
int storedNameLength(NodeKind kind);
QString storedNodeName(NodeKind kind, const QString &text);

// The name every new level starts with; the user renames it afterwards.
QString newLevelName();

// What printing a node shows: the report of price lists, restricted to the list, to the
// level's own items (not those of its sub-levels), or to the one item in its level.
struct PrintRequest {
    QString title;
    QString reportFile;
    QString formula;

    friend bool operator==(const PrintRequest &, const PrintRequest &) = default;
};

// An item needs the identifier of the level it hangs from; without it there is nothing to print.
std::optional<PrintRequest> printRequest(const ParsedNodeKey &node, std::optional<qint64> itemLevelId = std::nullopt);

} // namespace brenzola
