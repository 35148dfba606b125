#pragma once

#include "utilities/CustomEvent.h"

#include <QEvent>

namespace Receiver {

// Posted (normal priority) by a display window to its view, and handled by the window itself,
// when the view's geometry has to be recomputed. Carries nothing. Made on the UI thread.
class GeometryUpdateEvent : public Utilities::CustomEvent<GeometryUpdateEvent> {
public:
    GeometryUpdateEvent() = default;
};

} // namespace Receiver
