#pragma once

#include "utilities/CustomEvent.h"

namespace Utilities {

class QProperty;

// Posted by a property to itself after a change; the event loop of the property's thread turns it
// into signalModified. Points at the property to announce, which owns no part of it.
class EmitPropertyEvent : public CustomEvent<EmitPropertyEvent> {
public:
    explicit EmitPropertyEvent(const QProperty* property) : m_property(property) {}
    const QProperty* property() const { return m_property; }

private:
    const QProperty* m_property;
};

} // namespace Utilities
