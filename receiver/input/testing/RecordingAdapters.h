/*
 * Supplies test doubles for the two outgoing sides of the input system, one towards the transport
 * and one towards the user interface. Both append a line of text per recorded call to a log they
 * receive as a shared pointer, so giving the same log to both yields one list in which their calls
 * stay in order relative to each other. The two coordinate queries, translateToViewPort and
 * getCurrentScaleFactor, answer with fixed arithmetic and add no line, so an expected log must not
 * list them.
 */
#pragma once

#include "receiver/input/InputEvent.h"
#include "receiver/input/InputSystemToTransportAdapter.h"
#include "receiver/input/InputSystemToUiAdapter.h"

#include <memory>
#include <string>
#include <vector>

namespace Receiver {
namespace Testing {

// The calls both adapters of a facade saw, in order: "transport handleInputEvent 7 17",
// "ui handleSetupModeKeyPress 5", ...
using CallLog = std::vector<std::string>;

// A transport adapter that writes down every call (key events with their key value) and answers
// handleInputEvent with `consumes`, or refuses the events whose key value is in `refused`.
class RecordingTransportAdapter : public InputSystemToTransportAdapter {
public:
    // The log must not be null, since the overrides write through it without a check.
    explicit RecordingTransportAdapter(std::shared_ptr<CallLog> log) : m_log(std::move(log)) {}

    void releaseAllActiveInput() override { m_log->push_back("transport releaseAllActiveInput"); }
    void sendCtrlAltDel() override { m_log->push_back("transport sendCtrlAltDel"); }
    void updateToggleState() override { m_log->push_back("transport updateToggleState"); }
    bool handleInputEvent(InputEventPtr event) override
    {
        // The line is written before the answer is worked out, so a refused event still shows up
        // in the log.
        m_log->push_back("transport handleInputEvent " + std::to_string(static_cast<int>(event->type)) + " " +
                         std::to_string(static_cast<int>(event->keyValue)));
        // With the defaults, an event with key value 17 is answered true; after refused is set to
        // 17 it is answered false while other key values still get true. When consumes is false
        // the answer is false whatever refused holds.
        return consumes && event->keyValue != refused;
    }
    void sendPenEvent(std::shared_ptr<Pen::IPenEvent>) override { m_log->push_back("transport sendPenEvent"); }
    void syncMouse(int x, int y) override
    {
        m_log->push_back("transport syncMouse " + std::to_string(x) + " " + std::to_string(y));
    }

    bool consumes = true;
    // Holds a single key value, so one key can be refused at a time; -1 refuses nothing as long as
    // no event carries that value.
    int refused = -1;

private:
    std::shared_ptr<CallLog> m_log;
};

// A UI adapter that writes down every call; translateToViewPort adds (1, 1), the scale is 2.
class RecordingUiAdapter : public InputSystemToUiAdapter {
public:
    explicit RecordingUiAdapter(std::shared_ptr<CallLog> log) : m_log(std::move(log)) {}

    void handleSetupModeKeyPress(unsigned short keyCode) override
    {
        m_log->push_back("ui handleSetupModeKeyPress " + std::to_string(keyCode));
    }
    void handleSetupModeActivation() override { m_log->push_back("ui handleSetupModeActivation"); }
    void handleSetupModeDeactivation() override { m_log->push_back("ui handleSetupModeDeactivation"); }
    void generateUpdateToggleStateEvent() override { m_log->push_back("ui generateUpdateToggleStateEvent"); }
    void enableGameMode() override { m_log->push_back("ui enableGameMode"); }
    void disableGameMode() override { m_log->push_back("ui disableGameMode"); }
    void centerCursor() override { m_log->push_back("ui centerCursor"); }
    void handleVirtualMouseActivated(bool on) override
    {
        // The std::string wrapper is needed because two plain character pointers cannot be joined
        // with +.
        m_log->push_back(std::string("ui handleVirtualMouseActivated ") + (on ? "1" : "0"));
    }
    void handleShowToolbar() override { m_log->push_back("ui handleShowToolbar"); }
    void handleHideToolbar() override { m_log->push_back("ui handleHideToolbar"); }
    void handleVirtualMouseMove() override { m_log->push_back("ui handleVirtualMouseMove"); }
    void requestDisplayRedraw() override { m_log->push_back("ui requestDisplayRedraw"); }
    void gestureTriggered(GestureId id) override
    {
        m_log->push_back("ui gestureTriggered " + std::to_string(static_cast<int>(id)));
    }
    void resetGestureNotifications() override { m_log->push_back("ui resetGestureNotifications"); }
    void updateZoomFactor() override { m_log->push_back("ui updateZoomFactor"); }
    void beginZoomSequence() override { m_log->push_back("ui beginZoomSequence"); }
    void multiplyZoomAtPosition(const double& factor, const Utilities::Pixel::Point& p) override
    {
        // std::to_string writes a double with six decimals, so a factor of 1.5 appears as 1.500000
        // in the expected text.
        m_log->push_back("ui multiplyZoomAtPosition " + std::to_string(factor) + " " + std::to_string(p.x) + " " +
                         std::to_string(p.y));
    }
    void endZoomSquence() override { m_log->push_back("ui endZoomSquence"); }
    void updateRenderingOffset(const int& dx, const int& dy) override
    {
        m_log->push_back("ui updateRenderingOffset " + std::to_string(dx) + " " + std::to_string(dy));
    }
    Utilities::Pixel::Point translateToViewPort(const Utilities::Pixel::Point& p) override
    {
        // A point (10, 20) becomes (11, 21), so a result built from the untranslated point differs
        // visibly.
        return Utilities::Pixel::Point(p.x + 1, p.y + 1);
    }
    // A scale other than 1 makes a skipped multiplication or division show in the result.
    float getCurrentScaleFactor() override { return 2.0f; }

private:
    std::shared_ptr<CallLog> m_log;
};

} // namespace Testing
} // namespace Receiver
