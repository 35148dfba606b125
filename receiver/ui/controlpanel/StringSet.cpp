/*
 * Re-adding an equal text moves it to the front, so no duplicates arise.
 */
#include "StringSet.h"

namespace Receiver {

void StringSet::addItem(const QString& item)
{
    m_items.removeOne(item);
    m_items.prepend(item);
}

void StringSet::removeItem()
{
    if (!m_items.isEmpty()) {
        m_items.removeLast();
    }
}

} // namespace Receiver
