#pragma once

#include "GestureMapping.h"

#include <string>

namespace Receiver {

// The lookups of the process-wide gesture-to-action model, registered under the name
// GestureActionMappingName. Any thread.
class IGestureActionMapping {
public:
    virtual ~IGestureActionMapping() = default;

    // The action mapped to the gesture's name, or the empty action (EMPTY_ACTION_NAME, not
    // toggleable, no events).
    virtual Action getMappedAction(const Gesture& gesture) const = 0;
    // The gesture of that name, or an empty gesture.
    virtual Gesture getGesture(const std::string& name) const = 0;
};

inline const char* const GestureActionMappingName = "GestureToActionMappingFacade";

} // namespace Receiver
