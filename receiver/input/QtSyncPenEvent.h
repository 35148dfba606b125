#pragma once

#include "IPenEvent.h"

#include "utilities/CustomEvent.h"

#include <memory>

namespace Receiver {

// The toolkit event that carries one pen event and its kind to the display view. Created and
// handled on the UI thread; the pen event is shared with whoever keeps it.
class QtSyncPenEvent : public Utilities::CustomEvent<QtSyncPenEvent> {
public:
    QtSyncPenEvent(std::shared_ptr<Pen::IPenEvent> penEvent, int kind) : m_penEvent(std::move(penEvent)), m_kind(kind)
    {
    }

    const std::shared_ptr<Pen::IPenEvent>& penEvent() const { return m_penEvent; }
    int kind() const { return m_kind; }

private:
    std::shared_ptr<Pen::IPenEvent> m_penEvent;
    int m_kind;
};

} // namespace Receiver
