/*
 * Acts as the session behind the controllers under test. Calls are kept as text in the order they
 * came, while input and pen events are also kept as pointers, so a test can check both the
 * sequence of calls and the identity of the object handed over.
 */
#pragma once

#include "receiver/input/IControllerFacade.h"
#include "receiver/input/InputEvent.h"

#include <string>
#include <vector>

namespace Receiver {
namespace Testing {

// A session facade that writes down every call ("handleInputEvent 4", "centerCursor", ...) and
// answers handleInputEvent with `consumes`.
class RecordingFacade : public IControllerFacade {
public:
    void handlePenEvent(std::shared_ptr<Pen::IPenEvent> event) override
    {
        calls.push_back("handlePenEvent");
        penEvents.push_back(std::move(event));
    }
    bool handleStickyKeyEvent(InputEventPtr) override
    {
        calls.push_back("handleStickyKeyEvent");
        // Shares its answer with handleInputEvent, but the event itself is not stored, so it is
        // missing from events.
        return consumes;
    }
    bool handleInputEvent(InputEventPtr event) override
    {
        // The type has to be read before the next line moves the pointer away, because event is
        // null afterwards.
        calls.push_back("handleInputEvent " + std::to_string(static_cast<int>(event->type)));
        events.push_back(std::move(event));
        return consumes;
    }
    void pauseStickyKeys() override { calls.push_back("pauseStickyKeys"); }
    void resumeStickyKeys() override { calls.push_back("resumeStickyKeys"); }
    void resetActiveGesture() override { calls.push_back("resetActiveGesture"); }
    void resetGestureStates() override { calls.push_back("resetGestureStates"); }
    void syncMouse(int x, int y) override
    {
        calls.push_back("syncMouse " + std::to_string(x) + " " + std::to_string(y));
    }
    void centerCursor() override { calls.push_back("centerCursor"); }
    void updateToggleState() override { calls.push_back("updateToggleState"); }
    void releaseAllActiveInput() override { calls.push_back("releaseAllActiveInput"); }

    bool consumes = true;
    std::vector<std::string> calls;
    // Shared pointers keep the events alive after the controller that sent them is gone, which
    // lets tests use temporary controllers.
    std::vector<InputEventPtr> events;
    std::vector<std::shared_ptr<Pen::IPenEvent>> penEvents;
};

} // namespace Testing
} // namespace Receiver
