/*
 * Passes each kind of input to the controllers installed for it and reports whether one of them
 * consumed it. Every controller sits in a slot that may be empty and may be replaced while events
 * flow; all access goes through read and write, which share one reader-writer lock. A call first
 * copies the pointer out of its slot and then works on the copy with the lock released. An empty
 * slot means the event is not handled there.
 */
#include "InputRouter.h"

#include "GestureController.h"
#include "InputSourceFilter.h"
#include "KeyboardController.h"
#include "MouseControllerStack.h"
#include "PenController.h"
#include "TabletControllerStack.h"

#include <mutex>
#include <shared_mutex>

namespace Receiver {

std::shared_ptr<InputRouter> InputRouter::create()
{
    return std::shared_ptr<InputRouter>(new InputRouter());
}

InputRouter::InputRouter() = default;
InputRouter::~InputRouter() = default;

// The returned copy keeps the controller alive for the whole call, even if another thread replaces
// it meanwhile. Calling a controller under the lock instead would deadlock as soon as it set a
// slot of this router.
template <typename T> std::shared_ptr<T> InputRouter::read(const std::shared_ptr<T>& slot) const
{
    std::shared_lock<boost::shared_mutex> lock(m_lock);
    return slot;
}

template <typename T> void InputRouter::write(std::shared_ptr<T>& slot, std::shared_ptr<T> value)
{
    std::unique_lock<boost::shared_mutex> lock(m_lock);
    slot.swap(value);
    // The previous controller is released after the lock, in case it was the last reference.
    lock.unlock();
}

// The order is the priority: source filter, mouse stack, keyboard. The first to answer true ends
// the chain, so the keyboard sees only what the others left.
bool InputRouter::inputEvent(InputEventPtr& event)
{
    if (const auto filter = read(m_inputSourceFilter); filter && filter->inputEvent(event)) {
        return true;
    }
    if (const auto mouse = read(m_mouseControllerStack); mouse && mouse->inputEvent(event)) {
        return true;
    }
    const auto keyboard = read(m_keyboardController);
    return keyboard && keyboard->inputEvent(event);
}

bool InputRouter::mouseEvent(InputEventPtr event)
{
    // Without a source filter mouse events are refused, unlike in inputEvent, where an empty
    // filter slot is just skipped.
    const auto filter = read(m_inputSourceFilter);
    if (!filter || !filter->isMouseEventAllowed()) {
        return false;
    }
    const auto mouse = read(m_mouseControllerStack);
    return mouse && mouse->mouseEvent(std::move(event));
}

// Wheel events go to the mouse stack without asking the source filter.
bool InputRouter::wheelEvent(InputEventPtr event)
{
    const auto mouse = read(m_mouseControllerStack);
    return mouse && mouse->wheelEvent(std::move(event));
}

bool InputRouter::tabletEvent(InputEventPtr event)
{
    // The keyboard controller sees the event before the filter can refuse it, and its answer is
    // ignored. The hotkey-sequence filter counts tablet input as activity, so it has to hear of
    // strokes that are not sent as well.
    if (const auto keyboard = read(m_keyboardController)) {
        keyboard->inputEvent(event);
    }
    const auto filter = read(m_inputSourceFilter);
    if (!filter || !filter->isMouseEventAllowed()) {
        return false;
    }
    const auto tablet = read(m_tabletControllerStack);
    return tablet && tablet->tabletEvent(std::move(event));
}

bool InputRouter::penEvent(QtSyncPenEvent* event)
{
    const auto pen = read(m_penController);
    return pen && pen->event(event);
}

void InputRouter::syncMouse(int x, int y)
{
    if (const auto mouse = read(m_mouseControllerStack)) {
        mouse->syncMouse(x, y);
    }
}

void InputRouter::updateToggleStateEvent(QEvent* event)
{
    if (const auto keyboard = read(m_keyboardController)) {
        keyboard->updateToggleStateEvent(event);
    }
}

void InputRouter::focusInEvent(QFocusEvent* event)
{
    if (const auto keyboard = read(m_keyboardController)) {
        keyboard->focusInEvent(event);
    }
}

void InputRouter::focusOutEvent(QFocusEvent* event)
{
    if (const auto keyboard = read(m_keyboardController)) {
        keyboard->focusOutEvent(event);
    }
}

// Goes to the keyboard controller alone, past the source filter and the mouse stack, and drops the
// answer.
void InputRouter::releaseHeldEvents(InputEventPtr& event)
{
    if (const auto keyboard = read(m_keyboardController)) {
        keyboard->inputEvent(event);
    }
}

// This and the getters below return a snapshot: it may be null, and the slot may already hold
// another controller when the caller uses it.
std::shared_ptr<MouseControllerStack> InputRouter::getMouseControllerStack() const
{
    return read(m_mouseControllerStack);
}

std::shared_ptr<TabletControllerStack> InputRouter::getTabletControllerStack() const
{
    return read(m_tabletControllerStack);
}

std::shared_ptr<GestureController> InputRouter::getGestureControllerStack() const
{
    return read(m_gestureControllerStack);
}

std::shared_ptr<KeyboardController> InputRouter::getKeyboardController() const
{
    return read(m_keyboardController);
}

std::shared_ptr<PenController> InputRouter::getPenController() const
{
    return read(m_penController);
}

std::shared_ptr<InputSourceFilter> InputRouter::getInputSourceFilter() const
{
    return read(m_inputSourceFilter);
}

// Null is accepted and empties the slot. A call that has already copied the previous controller
// still finishes on it after this returns.
void InputRouter::setKeyboardController(std::shared_ptr<KeyboardController> controller)
{
    write(m_keyboardController, std::move(controller));
}

void InputRouter::setPenController(std::shared_ptr<PenController> controller)
{
    write(m_penController, std::move(controller));
}

// Setting null stops mouseEvent and tabletEvent from delivering to their stacks, while inputEvent
// and wheelEvent carry on.
void InputRouter::setInputSourceFilter(std::shared_ptr<InputSourceFilter> filter)
{
    write(m_inputSourceFilter, std::move(filter));
}

void InputRouter::setMouseControllerStack(std::shared_ptr<MouseControllerStack> stack)
{
    write(m_mouseControllerStack, std::move(stack));
}

void InputRouter::setTabletControllerStack(std::shared_ptr<TabletControllerStack> stack)
{
    write(m_tabletControllerStack, std::move(stack));
}

} // namespace Receiver
