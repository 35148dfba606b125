#pragma once

#include "GestureId.h"
#include "receiver/gestures/GestureMapping.h"

#include "crestal/CrestalObjectT.h"

#include <map>
#include <string>

namespace Receiver {

// The process-wide registry object ("GestureNotificationController") that knows the names of the
// touch gestures and whether one has an action mapped. This platform has no gesture source, so
// the notifications do nothing. The mapping lookups need the gesture-to-action model in the
// registry and let its not-found exception through. UI thread.
class GestureNotificationController : public Crestal::CrestalObjectT<GestureNotificationController> {
public:
    GestureNotificationController();
    ~GestureNotificationController() override;

    virtual void gestureTriggered(GestureId id);
    virtual void reset();

    void notifyStickyGesture(GestureId id);
    void notifyNormalGesture(GestureId id);
    bool isGestureMapped(const Gesture& gesture) const;
    // False for a gesture without a name, whatever the mapping says.
    bool isValidGesture(const Gesture& gesture) const;
    // An id without a name is looked up (and remembered) with an empty name.
    Gesture gestureFromGestureId(GestureId id);

    static std::string m_crestalName;

private:
    void initGestureIdTable();

    std::map<GestureId, std::string> m_gestureIdTable;
};

} // namespace Receiver
