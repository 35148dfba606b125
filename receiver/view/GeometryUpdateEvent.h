#pragma once

#include "utilities/CustomEvent.h"

namespace Receiver {

// Posted to a display view by its display window when the window's geometry changed, so the
// view tells the pen system its visible rectangle on the UI thread. Qt owns it once posted.
class GeometryUpdateEvent : public Utilities::CustomEvent<GeometryUpdateEvent> {};

} // namespace Receiver
