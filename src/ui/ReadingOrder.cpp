/*
 * Compares two entries by name with an Italian, case-blind collator, and only when the names
 * collate equal by identifier, so no two distinct entries tie.
 */
#include "ui/ReadingOrder.h"

#include <QLocale>

namespace brenzola {

ReadingOrder::ReadingOrder()
    : m_collator(QLocale(QLocale::Italian, QLocale::Italy))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

bool ReadingOrder::operator()(const QString &nameA, qint64 idA, const QString &nameB, qint64 idB) const
{
    const int order = m_collator.compare(nameA, nameB);
    if (order != 0)
        return order < 0;
    return idA < idB;
}

} // namespace brenzola
