#include "InputSystemToIceTransportAdapter.h"

#include "OwnerThreadQueue.h"

#include <IceUtil/Exception.h>

namespace Receiver {

namespace {

template <typename T> T& required(const IceUtil::Handle<T>& handle)
{
    if (!handle) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return *handle;
}

} // namespace

std::string InputSystemToIceTransportAdapter::m_crestalName = "InputSystemToIceTransportAdapter";

InputSystemToIceTransportAdapter::InputSystemToIceTransportAdapter() : m_owner(std::make_unique<OwnerThreadQueue>())
{
    m_sendingThread.bindToCurrentThread();
}

InputSystemToIceTransportAdapter::~InputSystemToIceTransportAdapter()
{
    m_penSession = nullptr;
    m_keyboardMouseSession = nullptr;
}

void InputSystemToIceTransportAdapter::setKeyboardMouseSession(
    IceUtil::Handle<OrvKeybdMouse::MacKeybdMouseReceiverSessionIce> session)
{
    m_keyboardMouseSession = session;
}

void InputSystemToIceTransportAdapter::setPenSession(IceUtil::Handle<OrvPen::MacPenReceiverSessionIce> session)
{
    m_penSession = session;
}

void InputSystemToIceTransportAdapter::releaseAllActiveInput()
{
    onOwnerThread([this] { releaseHeldInput(); });
}

template <typename Call> void InputSystemToIceTransportAdapter::onOwnerThread(Call&& call)
{
    if (m_owner->isOwnerThread()) {
        call();
        return;
    }
    // The device session's records of held keys, held buttons and lock states belong to the thread
    // that sends input; the call runs there after the event it is handling, and nothing can be
    // reported back to this caller.
    m_owner->post(std::forward<Call>(call));
}

void InputSystemToIceTransportAdapter::releaseHeldInput()
{
    TELVANE_ASSERT_ON_THREAD(m_sendingThread);
    required(m_keyboardMouseSession).releaseAllKeys();
    required(m_keyboardMouseSession).releaseAllMouseButtons();
}

void InputSystemToIceTransportAdapter::sendCtrlAltDel()
{
    TELVANE_ASSERT_ON_THREAD(m_sendingThread);
    required(m_keyboardMouseSession).sendCtrlAltDel();
}

void InputSystemToIceTransportAdapter::updateToggleState()
{
    // A connection that is well again refreshes the lock states from the connection-status thread.
    onOwnerThread([this] {
        OrvKeybdMouse::MacKeybdMouseReceiverSessionIce& first = required(m_keyboardMouseSession);
        first.setCapsLockState(first.getCapsLockState());
        OrvKeybdMouse::MacKeybdMouseReceiverSessionIce& second = required(m_keyboardMouseSession);
        second.setScrollLockState(second.getScrollLockState());
    });
}

bool InputSystemToIceTransportAdapter::handleInputEvent(InputEventPtr event)
{
    TELVANE_ASSERT_ON_THREAD(m_sendingThread);
    return required(m_keyboardMouseSession).handleInputEvent(event);
}

void InputSystemToIceTransportAdapter::sendPenEvent(std::shared_ptr<Pen::IPenEvent>) {}

void InputSystemToIceTransportAdapter::syncMouse(int x, int y)
{
    TELVANE_ASSERT_ON_THREAD(m_sendingThread);
    required(m_keyboardMouseSession).syncMouse(x, y);
}

} // namespace Receiver
