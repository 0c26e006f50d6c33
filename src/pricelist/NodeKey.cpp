/*
 * Builds and parses the text keys of tree nodes: a two-letter kind prefix followed by the
 * identifier in decimal, padded with zeros to at least eight digits. makeNodeKey and parseNodeKey
 * undo each other for any non-negative identifier, and level 0 is the key of "no upper level".
 */
#include "pricelist/NodeKey.h"

#include <stdexcept>

namespace brenzola {

namespace {

constexpr int minimumDigits = 8;

} // namespace

QString nodeKindPrefix(NodeKind kind)
{
    switch (kind) {
    case NodeKind::List:
        return QStringLiteral("LS");
    case NodeKind::Level:
        return QStringLiteral("LV");
    case NodeKind::Item:
        return QStringLiteral("EL");
    }
    // Each enumerator returns in the switch above.
    Q_UNREACHABLE();
}

std::optional<NodeKind> nodeKindFromPrefix(QStringView prefix)
{
    for (const NodeKind kind : {NodeKind::List, NodeKind::Level, NodeKind::Item}) {
        if (prefix == nodeKindPrefix(kind))
            return kind;
    }
    return std::nullopt;
}

QString makeNodeKey(NodeKind kind, qint64 id)
{
    if (id < 0)
        throw std::invalid_argument("makeNodeKey: identifiers are never negative");
    // Example: level 12 gives "LV" + "00000012"; identifier 123456789 has nine digits and is kept
    // whole, not cut.
    return nodeKindPrefix(kind) + QString::number(id).rightJustified(minimumDigits, QLatin1Char('0'));
}

std::optional<ParsedNodeKey> parseNodeKey(const QString &key)
{
    // Two prefix characters and at least one digit, so "LS" alone is not a key.
    if (key.size() < 3)
        return std::nullopt;
    const auto kind = nodeKindFromPrefix(QStringView(key).left(2));
    if (!kind)
        return std::nullopt;

    qint64 id = 0;
    for (const QChar c : QStringView(key).mid(2)) {
        // Only plain digits: toLongLong would also take a sign or surrounding blanks.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // Each digit multiplies the running value by ten and adds itself; if either step overflows
        // qint64, the key is refused rather than wrapped.
        if (__builtin_mul_overflow(id, qint64(10), &id) || __builtin_add_overflow(id, qint64(c.unicode() - u'0'), &id))
            return std::nullopt;
    }
    return ParsedNodeKey{*kind, id};
}

QString noUpperLevelKey()
{
    return makeNodeKey(NodeKind::Level, 0);
}

bool isNoUpperLevel(const QString &key)
{
    const auto parsed = parseNodeKey(key);
    // Padding does not matter here: "LV0" parses to level 0 as well.
    return parsed && parsed->kind == NodeKind::Level && parsed->id == 0;
}

} // namespace brenzola
