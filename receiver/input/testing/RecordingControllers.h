/*
 * Supplies recording versions of the mouse, tablet, pen and keyboard controllers. Each override
 * appends its controller's name and the operation to a trace, and the operations with an answer
 * return the public consumes flag, so a test can choose which controller takes an event and then
 * read how far the event travelled. The trace is held by reference and not owned, so it must
 * outlive the controllers that write to it.
 */
#pragma once

#include "receiver/input/InputEvent.h"
#include "receiver/input/KeyboardController.h"
#include "receiver/input/MouseController.h"
#include "receiver/input/PenController.h"
#include "receiver/input/TabletController.h"

#include <string>
#include <vector>

namespace Receiver {
namespace Testing {

// One trace shared by several recording controllers, so a test sees the order in which a router
// offered an event to them: "<name>.<operation>".
using Trace = std::vector<std::string>;

class RecordingMouseController : public MouseController {
public:
    // In consumes(consumes) the outer name is the member and the inner one the parameter.
    RecordingMouseController(std::string name, Trace& trace, bool consumes = false)
        : m_name(std::move(name)), m_trace(trace), consumes(consumes)
    {
    }
    bool inputEvent(InputEventPtr) override { return note("inputEvent"); }
    bool mouseEvent(InputEventPtr) override { return note("mouseEvent"); }
    bool wheelEvent(InputEventPtr) override { return note("wheelEvent"); }
    // The answer of note is dropped here because syncMouse returns nothing, so consumes has no
    // effect on it.
    void syncMouse(int x, int y) override { note("syncMouse " + std::to_string(x) + " " + std::to_string(y)); }

private:
    // Joins the trace entry and the answer in one step: a controller named A that gets a wheel
    // event adds "A.wheelEvent" and returns its current consumes.
    bool note(const std::string& operation)
    {
        m_trace.push_back(m_name + "." + operation);
        return consumes;
    }
    std::string m_name;
    Trace& m_trace;

public:
    // Public, so a test can change the answer between two events. It is declared after m_trace to
    // match the initialiser list, as members are initialised in declaration order.
    bool consumes;
};

class RecordingTabletController : public TabletController {
public:
    RecordingTabletController(std::string name, Trace& trace, bool consumes = false)
        : m_name(std::move(name)), m_trace(trace), consumes(consumes)
    {
    }
    bool tabletEvent(InputEventPtr) override
    {
        m_trace.push_back(m_name + ".tabletEvent");
        return consumes;
    }

private:
    std::string m_name;
    Trace& m_trace;

public:
    bool consumes;
};

class RecordingPenController : public PenController {
public:
    RecordingPenController(std::string name, Trace& trace, bool consumes = false)
        : m_name(std::move(name)), m_trace(trace), consumes(consumes)
    {
    }
    // The event is not touched, so a null pointer works here too.
    bool event(QtSyncPenEvent*) override
    {
        m_trace.push_back(m_name + ".event");
        return consumes;
    }

private:
    std::string m_name;
    Trace& m_trace;

public:
    bool consumes;
};

class RecordingKeyboardController : public KeyboardController {
public:
    RecordingKeyboardController(std::string name, Trace& trace, bool consumes = false)
        : m_name(std::move(name)), m_trace(trace), consumes(consumes)
    {
    }
    bool inputEvent(InputEventPtr) override { return note("inputEvent"); }
    void focusInEvent(QFocusEvent*) override { note("focusInEvent"); }
    void focusOutEvent(QFocusEvent*) override { note("focusOutEvent"); }
    void updateToggleStateEvent(QEvent* event) override
    {
        // A null event gets its own text, so a test can tell whether the caller passed an event on
        // or made the call without one.
        note(event == nullptr ? "updateToggleStateEvent null" : "updateToggleStateEvent");
    }
    void addSpecialKeySequence(const std::string& sequence, int id) override
    {
        // For a controller named K, the sequence "End Down" with id 1 gives
        // "K.addSpecialKeySequence End Down 1".
        note("addSpecialKeySequence " + sequence + " " + std::to_string(id));
    }
    void removeSpecialKeySequence(int id) override { note("removeSpecialKeySequence " + std::to_string(id)); }
    // This and the next three methods write a shortened name without "ForSpecialSequences", and
    // expected traces must use that short form.
    void enableFirstKeyPassthroughForSpecialSequences() override { note("enableFirstKeyPassthrough"); }
    void disableFirstKeyPassthroughForSpecialSequences() override { note("disableFirstKeyPassthrough"); }
    void enableKeyRepeatForSpecialSequences() override { note("enableKeyRepeat"); }
    void disableKeyRepeatForSpecialSequences() override { note("disableKeyRepeat"); }
    void setQuasiMode(bool on) override
    {
        // Keeps the mode last requested through setQuasiMode; slotQuasiMode below leaves this
        // field alone.
        quasiMode = on;
        note(on ? "setQuasiMode true" : "setQuasiMode false");
    }
    // The four slots record just their names, so a trace does not show which id, flag or key code
    // they were given.
    void slotQuasiSequenceActivated(int) override { note("slotQuasiSequenceActivated"); }
    void slotQuasiSequenceDeactivated(int) override { note("slotQuasiSequenceDeactivated"); }
    void slotQuasiMode(bool) override { note("slotQuasiMode"); }
    void slotQuasiKey(unsigned short) override { note("slotQuasiKey"); }

    bool quasiMode = false;

private:
    bool note(const std::string& operation)
    {
        m_trace.push_back(m_name + "." + operation);
        return consumes;
    }
    std::string m_name;
    Trace& m_trace;

public:
    bool consumes;
};

} // namespace Testing
} // namespace Receiver
