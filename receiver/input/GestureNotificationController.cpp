#include "GestureNotificationController.h"

#include "receiver/gestures/IGestureActionMapping.h"

#include "crestal/CrestalRegistry.h"

namespace Receiver {

std::string GestureNotificationController::m_crestalName = "GestureNotificationController";

namespace {

std::shared_ptr<IGestureActionMapping> mappingFacade()
{
    return Crestal::CrestalRegistry::instance()->get<IGestureActionMapping>(GestureActionMappingName);
}

} // namespace

GestureNotificationController::GestureNotificationController()
{
    initGestureIdTable();
}

GestureNotificationController::~GestureNotificationController() = default;

void GestureNotificationController::initGestureIdTable()
{
    int id = 0;
    for (const char* kind : {"Tap", "Pan", "Press", "Drag"}) {
        for (int fingers = 1; fingers <= 4; ++fingers) {
            m_gestureIdTable[static_cast<GestureId>(id++)] = std::to_string(fingers) + "-Finger " + kind;
        }
    }
    for (int fingers = 1; fingers <= 4; ++fingers) {
        // The mapping's stored key for one finger's any-direction swipe is spelled this way.
        const char* any = fingers == 1 ? "SwypeAny" : "SwipeAny";
        for (const char* kind : {"SwipeLeft", "SwipeRight", "SwipeUp", "SwipeDown", any}) {
            m_gestureIdTable[static_cast<GestureId>(id++)] = std::to_string(fingers) + "-Finger " + kind;
        }
    }
}

void GestureNotificationController::gestureTriggered(GestureId) {}

void GestureNotificationController::reset() {}

void GestureNotificationController::notifyStickyGesture(GestureId) {}

void GestureNotificationController::notifyNormalGesture(GestureId) {}

bool GestureNotificationController::isGestureMapped(const Gesture& gesture) const
{
    const Action empty{EMPTY_ACTION_NAME, false, EMPTY_EVENT_SEQUENCE};
    return mappingFacade()->getMappedAction(gesture) != empty;
}

bool GestureNotificationController::isValidGesture(const Gesture& gesture) const
{
    return !gesture.Name.empty() && isGestureMapped(gesture);
}

Gesture GestureNotificationController::gestureFromGestureId(GestureId id)
{
    return mappingFacade()->getGesture(m_gestureIdTable[id]);
}

} // namespace Receiver
