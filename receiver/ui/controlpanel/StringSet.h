#pragma once

#include <QString>
#include <QStringList>

namespace Receiver {

// A short list of texts, most recent first, each text at most once (compared case-sensitively).
class StringSet {
public:
    // Puts item at the front; an equal entry further back goes.
    void addItem(const QString& item);
    // Drops the oldest entry; nothing when empty.
    void removeItem();

    const QStringList& items() const { return m_items; }
    int size() const { return m_items.size(); }

private:
    QStringList m_items;
};

} // namespace Receiver
