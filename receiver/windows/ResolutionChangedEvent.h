#pragma once

#include "utilities/CustomEvent.h"

namespace Receiver {

// Carries a remote resolution change from the session's thread to its display window, which
// handles it on the UI thread. Qt owns it once posted.
class ResolutionChangedEvent : public Utilities::CustomEvent<ResolutionChangedEvent> {
public:
    ResolutionChangedEvent(int width, int height) : m_width(width), m_height(height) {}
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width;
    int m_height;
};

} // namespace Receiver
