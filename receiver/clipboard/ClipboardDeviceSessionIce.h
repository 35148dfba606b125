#pragma once

#include "core/LegacyProtocol/Session/DeviceSessionIce.h"
#include "receiver/clipboard/ClipboardDeviceSessionIntf.h"

#include "utilities/CMutex/CSignal.h"

#include <atomic>

// The receiver's end of the clipboard channel, paired with the sender's clipboard device. It
// keeps no content: calls towards the sender come from the remote endpoint (RemoteCpb) and go
// out one-way (getClipboardData and getInterfaceVersion two-way) while the session is connected,
// enabled and healthy; the sender's calls arrive on Ice dispatch threads and are handed on,
// unchanged, through the signals (whose slots only schedule work). Ice errors are logged, never
// raised, except from enable and disable.
//
// A new session starts disabled. The user's enable switches the clipboard on (an unpaired
// session still emits signalEnable and logs, but stays disabled: there is no sender to tell); the
// sender may switch it off, and on again only while the user's setting allows it. Enable and
// disable throw when the call to the sender cannot be sent; one that fails later is logged and
// leaves the session unhealthy. A data request of the sender while
// the session is not working is answered at once with the empty ClipboardData.
//
// Threads: Ice dispatch threads, the remote endpoint's operation thread, the UI thread (enable,
// disable, destroy). Lock order: the session's mutex, a signal's mutex, what the slots take. None
// of the calls towards the sender is made with the session's mutex held, and enable and disable
// go out asynchronously, so a sender that stops answering or reading while a copy goes to it
// holds up the endpoint's operation thread, not the UI thread's enable, disable or destroy.
namespace OrvClipboard {

class ClipboardDeviceSessionIce : public OrvCore::DeviceSessionIce<ClipboardDeviceSessionIntf> {
public:
    // Unpaired and disabled, with its servant set; a null adapter is allowed.
    static IceUtil::Handle<ClipboardDeviceSessionIce> create(const Ice::CommunicatorPtr& communicator,
                                                             const Ice::ObjectAdapterPtr& adapter);
    static bool isSupported() { return true; }

    void enable() override;
    void disable() override;
    void destroy() override;
    // The sender's enable and disable: an enable is refused unless the user's enable came first.
    void enableFromSender();
    void disableFromSender();

    void setClipboardTypes(const std::vector<std::string>& types) override;
    void selectClipboardType(const ClipboardTypeInfo& type) override;
    void getClipboardData(ClipboardData& data) override;
    void setClipboardFormatFilterString(const std::string& filter) override;
    void setClipboardChunkSize(int size) override;
    void getInterfaceVersion(int& version) override;
    void setClipboardData(const ClipboardData& data) override;

    void doSetClipboardTypes(const std::vector<std::string>& types) override;
    void doSelectClipboardType(const ClipboardTypeInfo& type) override;
    void doGetClipboardData_async(const AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr& callback) override;
    void doSetClipboardFormatFilterString(const std::string& filter) override;
    void doSetClipboardChunkSize(int size) override;
    void doGetInterfaceVersion(int& version) override;
    void doSetClipboardData(ClipboardData& data) override;

    // Whether calls flow: connected, enabled and healthy.
    bool isWorking();
    // An enable or disable did not reach the sender: the session is no longer healthy.
    void markSwitchFailed();

    OrvUtils::CSignal<const std::vector<std::string>&> signalSetTypes;
    OrvUtils::CSignal<const ClipboardTypeInfo&> signalSelectType;
    OrvUtils::CSignal<const AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr&> signalGetData;
    OrvUtils::CSignal<const std::string&> signalSetFilter;
    OrvUtils::CSignal<int> signalSetChunkSize;
    // Its one slot (the remote endpoint's) takes the chunk's bytes over.
    OrvUtils::CSignal<ClipboardData&> signalSetData;
    OrvUtils::CSignal<const std::string&> signalDestroy;
    OrvUtils::CSignal<const std::string&> signalDisable;
    OrvUtils::CSignal<> signalEnable;

protected:
    ClipboardDeviceSessionIce(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter);

private:
    // Whether the switch was made (it is not on a session already in that state).
    bool enableSession();
    bool disableSession();
    // The framework's switch of a paired, healthy session, with the sender told by an
    // asynchronous one-way call sent after the mutex is released; throws when it cannot be sent.
    void switchSender(bool on);
    // The sender's proxy when calls flow, else null; under m_mutex.
    ClipboardDeviceSessionIceIntfPrx senderProxy(bool twoway);
    // The same, taking and releasing m_mutex: the call is made without it.
    ClipboardDeviceSessionIceIntfPrx lockedSenderProxy(bool twoway);

    // The user's setting: the sender cannot switch the clipboard on while it is false.
    std::atomic<bool> m_userEnabled{false};
};
typedef IceUtil::Handle<ClipboardDeviceSessionIce> ClipboardDeviceSessionIcePtr;

} // namespace OrvClipboard
