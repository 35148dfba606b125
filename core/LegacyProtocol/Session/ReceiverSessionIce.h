#pragma once

#include "core/LegacyProtocol/Session/DeviceFactoryIce.h"
#include "core/LegacyProtocol/Session/IReceiverDeviceMaker.h"
#include "core/LegacyProtocol/Session/ReceiverSessionException.h"

#include <SenderSessionIceIntf.h>

#include <Ice/Ice.h>
#include <IceUtil/Handle.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Receiver {
class IReceiverSession;
}

// The receiver's device factory: one per receiver session, paired with the sender's device
// factory, through which every device channel of the connection is made. Each create operation
// builds the receiver-side device session (through the maker the application registered, since
// the channels live above this layer) and, while the factory is paired, asks the sender's factory
// for the matching session, points the answer at the address this factory is paired over (the
// sender may advertise one the receiver cannot reach) and pairs the two.
//
// Time: the two requests of a creation (the sender factory's type check and the create call)
// share one deadline, the factory's time-out (kDefaultCreationTimeoutMs when none is set), so a
// sender that never answers costs at most that per channel. The factory's lock is not held
// across them: the sender may call into the factory (removeDeviceSession) while it answers.
//
// Threads: creations on the caller's thread (the UI thread, through the channel wrappers, which
// then take a device made ahead on a thread that may wait); the servant's operations on Ice
// dispatch threads. Failures of the sender reach the caller as the
// sender's exception, after the lines the factory logs.
namespace OrvCore {

class ReceiverSessionIce : public DeviceFactoryIce<ReceiverSessionIntf> {
public:
    // The bound of one creation when the factory has no time-out of its own.
    static constexpr Ice::Int kDefaultCreationTimeoutMs = 10000;

    // The factory with its servant set (registered by the pairing, not here). The session it
    // serves is kept for the factory's owner (null in tests of the factory alone); no operation
    // uses it.
    static IceUtil::Handle<ReceiverSessionIce> create(Receiver::IReceiverSession* session,
                                                      const Ice::CommunicatorPtr& communicator,
                                                      const Ice::ObjectAdapterPtr& adapter);

    DeviceSessionIntfPtr createPhysicalAudioDevice() override;
    DeviceSessionIntfPtr createKeybdMouseDevice() override;
    DeviceSessionIntfPtr createPenDevice() override;
    DeviceSessionIntfPtr createPhysicalUsbDevice() override;
    DeviceSessionIntfPtr createClipboardDevice() override;
    // Always null: smartcards are not carried on this platform. Takes no lock.
    DeviceSessionIntfPtr createSmartcardDeviceTransport() override;
    // The microphone: the maker's VirtualMic device (an OrvAudio::VirtualAudioDeviceSessionIce in
    // the program), paired with the sender's physical microphone device.
    virtual DeviceSessionIntfPtr createVirtualMicDevice();

    // Makes the device of kind now, on the calling thread, asking the sender exactly as its create
    // operation does (same requests, same bound), and keeps the device, or the failure, for the
    // next create of that kind, which then answers with it at once. For a thread that may wait
    // for the sender, so that the UI thread's create does not. Never throws; what is kept ends
    // with the factory's pairing (disconnect).
    void makeAhead(IReceiverDeviceMaker::Device kind);
    // Whether a device (or failure) of kind made ahead waits for its create.
    bool hasMadeAhead(IReceiverDeviceMaker::Device kind);

    void disconnect() override;

    // The channels are the application's: it registers the maker of their receiver ends before
    // the first creation, which throws ReceiverSessionException while none is registered.
    void setDeviceMaker(std::shared_ptr<IReceiverDeviceMaker> maker);

    // Gives every device session made so far its own copy of the callback, which it runs once,
    // on an Ice dispatch thread, when the sender ends that device's pairing.
    void setDeviceCallbacks(std::function<void()> callback);

    // The proxy with every endpoint's host and port replaced by the remote address of this
    // factory's peer connection (IPv4, IPv6 with or without a zone). Throws Utilities::Exception
    // when the factory is not paired or the peer address cannot be read; IceUtil::
    // NullHandleException for a null proxy.
    Ice::ObjectPrx getProxy(const Ice::ObjectPrx& proxy);
    // The host and port of the "remote address = " part of an Ice connection description.
    static void parsePeerAddress(const std::string& description, std::string& host, std::string& port);

    Receiver::IReceiverSession* session() const { return m_session; }

private:
    // How a member of the family logs; see createDevice.
    enum class LogStyle { Audio, Input, Usb, Clipboard };
    struct Member {
        const char* method;    // qualified name on every line of the audio members
        const char* fixedName; // "ReceiverSessionIce::createX" for the fixed texts
        LogStyle style;
        const char* nullAnswer; // text of the exception for a null answer; null: no test
    };

    ReceiverSessionIce(Receiver::IReceiverSession* session, const Ice::CommunicatorPtr& communicator,
                       const Ice::ObjectAdapterPtr& adapter);

    // Builds the device with the registered maker (given the adapter it is to use), and, when
    // paired, asks the sender with ask and pairs the device with the answer.
    DeviceSessionIntfPtr createDevice(const Member& member, IReceiverDeviceMaker::Device kind,
                                      const std::function<Ice::ObjectPrx(const SenderSessionIceIntfPrx&)>& ask);
    Ice::ObjectPrx askSender(const Member& member, const SessionIceIntfPrx& sender, Ice::Int timeoutMs,
                             const Ice::ObjectAdapterPtr& adapter,
                             const std::function<Ice::ObjectPrx(const SenderSessionIceIntfPrx&)>& ask);
    void logFailure(const Member& member, const IceUtil::Exception& ex) const;

    struct MadeAhead {
        DeviceSessionIntfPtr device;
        std::exception_ptr failure;
    };

    Receiver::IReceiverSession* m_session;
    std::shared_ptr<IReceiverDeviceMaker> m_maker;                 // guarded by m_mutex
    std::map<IReceiverDeviceMaker::Device, MadeAhead> m_madeAhead; // guarded by m_mutex
};
typedef IceUtil::Handle<ReceiverSessionIce> ReceiverSessionIcePtr;

} // namespace OrvCore
