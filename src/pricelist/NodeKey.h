#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace brenzola {

// Every record shown in the price-list tree is a node keyed by its kind and its identifier,
// so that the record can be found from the node alone: "LS00000012" is list 12.
enum class NodeKind { List, Level, Item };

// "LS", "LV" or "EL".
QString nodeKindPrefix(NodeKind kind);
std::optional<NodeKind> nodeKindFromPrefix(QStringView prefix);

// The prefix and the identifier in at least eight digits, zeros in front; larger identifiers
// simply give longer keys. A negative identifier is a programming error (std::invalid_argument).
QString makeNodeKey(NodeKind kind, qint64 id);

struct ParsedNodeKey {
    NodeKind kind;
    qint64 id;

    friend bool operator==(const ParsedNodeKey &, const ParsedNodeKey &) = default;
};

// The kind from the first two characters, the identifier from the digits after them
// (leading zeros ignored). Anything else — an unknown prefix, no digits, a stray character,
// an identifier beyond 64 bits — is not a key.
std::optional<ParsedNodeKey> parseNodeKey(const QString &key);

// A top level's upper level is 0, whose key "LV00000000" means "hangs directly from the
// list": whoever attaches such a level puts it under the list node instead.
QString noUpperLevelKey();
bool isNoUpperLevel(const QString &key);

} // namespace brenzola
