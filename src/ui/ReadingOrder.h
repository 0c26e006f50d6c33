#pragma once

#include <QCollator>
#include <QString>

namespace brenzola {

// The order in which a person reads a list of names: Italian collation, blind to letter
// case, ties broken by identifier. Levels and items of a price list are shown and printed in
// this order among their siblings, the same whatever engine holds the data (the engines'
// own ORDER BY on text differs), so the sorting is done here, in memory.
class ReadingOrder {
public:
    ReadingOrder();

    bool operator()(const QString &nameA, qint64 idA, const QString &nameB, qint64 idB) const;

private:
    QCollator m_collator;
};

} // namespace brenzola
