#pragma once

#include "receiver/channels/MacKeybdMouseReceiverSessionIce.h"
#include "receiver/channels/MacPenReceiverSessionIce.h"
#include "receiver/input/InputSystemToTransportAdapter.h"

#include "crestal/CrestalObjectT.h"
#include "utilities/ThreadChecker.h"

#include <memory>
#include <string>

namespace Receiver {

class OwnerThreadQueue;

// One session's way to the sender: input goes to the session's keyboard and mouse device session,
// which the UI director hands over on every connection and reconnection; the pen device session
// is only held (pen input does not travel this way on this platform). Registered per session.
//
// Threads: the UI thread, which must be the thread that created the adapter (it needs an event
// loop). The calls that also come from the session's connection-status thread, releaseAllActiveInput
// on a connection warning and updateToggleState when the connection is well again, are posted to
// the creating thread from any other thread: the device session's records of held keys, buttons and
// lock states are only ever used on the thread that sends input. Without a keyboard and mouse
// session the input calls throw IceUtil::NullHandleException; the device session's own exceptions
// pass through. Posted calls cannot throw to their caller: their failures are logged.
class InputSystemToIceTransportAdapter : public InputSystemToTransportAdapter,
                                         public Crestal::CrestalObjectT<InputSystemToIceTransportAdapter> {
public:
    InputSystemToIceTransportAdapter();
    ~InputSystemToIceTransportAdapter() override;

    void setKeyboardMouseSession(IceUtil::Handle<OrvKeybdMouse::MacKeybdMouseReceiverSessionIce> session);
    void setPenSession(IceUtil::Handle<OrvPen::MacPenReceiverSessionIce> session);
    OrvKeybdMouse::MacKeybdMouseReceiverSessionIcePtr getKeyboardMouseSession() const { return m_keyboardMouseSession; }
    OrvPen::MacPenReceiverSessionIcePtr getPenSession() const { return m_penSession; }

    void releaseAllActiveInput() override;
    void sendCtrlAltDel() override;
    // Caps Lock and Scroll Lock only.
    void updateToggleState() override;
    bool handleInputEvent(InputEventPtr event) override;
    void sendPenEvent(std::shared_ptr<Pen::IPenEvent> event) override;
    void syncMouse(int x, int y) override;

    static std::string m_crestalName;

private:
    void releaseHeldInput();
    template <typename Call> void onOwnerThread(Call&& call);

    OrvKeybdMouse::MacKeybdMouseReceiverSessionIcePtr m_keyboardMouseSession;
    OrvPen::MacPenReceiverSessionIcePtr m_penSession;
    // Lives on the creating thread and runs the calls of other threads there; what is still pending
    // dies with it.
    std::unique_ptr<OwnerThreadQueue> m_owner;
    // The creating thread, which sends every input.
    Utilities::ThreadChecker m_sendingThread;
};

} // namespace Receiver
