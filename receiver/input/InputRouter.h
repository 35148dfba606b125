#pragma once

#include "InputEventFwd.h"

#include <boost/thread/shared_mutex.hpp>

#include <memory>

class QEvent;
class QFocusEvent;

namespace Receiver {

class GestureController;
class InputSourceFilter;
class KeyboardController;
class MouseControllerStack;
class PenController;
class QtSyncPenEvent;
class TabletControllerStack;

// A display view's single entry for input: it offers each event to the controllers in force, one
// slot per kind of input, in a fixed order, and decides nothing else. Slots start empty (events
// that come before the session's input system exists reach nobody); the router operator fills and
// replaces them.
//
// Events arrive on the UI thread; slots are replaced on the UI thread and on the thread that
// reports the connection state. A routing call copies the slot's pointer under the shared lock and
// calls the controller outside it, so a controller replaced meanwhile finishes its event.
class InputRouter {
public:
    static std::shared_ptr<InputRouter> create();
    ~InputRouter();
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    // The general path (native events): the filter, the mouse stack, then the keyboard.
    bool inputEvent(InputEventPtr& event);
    bool mouseEvent(InputEventPtr event);
    bool wheelEvent(InputEventPtr event);
    // The keyboard sees the event first (hotkey recognition notes tablet activity), its answer
    // ignored; then the tablet stack, when pointer input is allowed.
    bool tabletEvent(InputEventPtr event);
    bool penEvent(QtSyncPenEvent* event);
    void syncMouse(int x, int y);
    // event may be null: the keyboard controller then reads the lock states afresh.
    void updateToggleStateEvent(QEvent* event);
    void focusInEvent(QFocusEvent* event);
    void focusOutEvent(QFocusEvent* event);
    // Hands the event to the keyboard controller; the answer is not needed.
    void releaseHeldEvents(InputEventPtr& event);

    std::shared_ptr<MouseControllerStack> getMouseControllerStack() const;
    std::shared_ptr<TabletControllerStack> getTabletControllerStack() const;
    std::shared_ptr<GestureController> getGestureControllerStack() const;
    std::shared_ptr<KeyboardController> getKeyboardController() const;
    std::shared_ptr<PenController> getPenController() const;
    std::shared_ptr<InputSourceFilter> getInputSourceFilter() const;

    void setKeyboardController(std::shared_ptr<KeyboardController> controller);
    void setPenController(std::shared_ptr<PenController> controller);
    void setInputSourceFilter(std::shared_ptr<InputSourceFilter> filter);
    void setMouseControllerStack(std::shared_ptr<MouseControllerStack> stack);
    void setTabletControllerStack(std::shared_ptr<TabletControllerStack> stack);

private:
    InputRouter();

    template <typename T> std::shared_ptr<T> read(const std::shared_ptr<T>& slot) const;
    template <typename T> void write(std::shared_ptr<T>& slot, std::shared_ptr<T> value);

    mutable boost::shared_mutex m_lock;
    std::shared_ptr<PenController> m_penController;
    std::shared_ptr<KeyboardController> m_keyboardController;
    std::shared_ptr<InputSourceFilter> m_inputSourceFilter;
    // Stays empty: there is no gesture source on this platform.
    std::shared_ptr<GestureController> m_gestureControllerStack;
    std::shared_ptr<MouseControllerStack> m_mouseControllerStack;
    std::shared_ptr<TabletControllerStack> m_tabletControllerStack;
};

} // namespace Receiver
