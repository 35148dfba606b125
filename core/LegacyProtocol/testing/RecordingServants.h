#pragma once

#include <DeviceFactoryIceIntf.h>
#include <DeviceSessionIceIntf.h>
#include <ICodecIntf.h>
#include <IIceSenderLens.h>
#include <IReceiverIntf.h>
#include <ISecurityIntf.h>
#include <ISenderDisplayIntf.h>
#include <ISenderIntf.h>
#include <ReceiverSessionIceIntf.h>
#include <SenderSessionIceIntf.h>
#include <SessionIceIntf.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Servants of every session and sender interface for tests. Each records the name of every
// operation it dispatches, answers with empty or zero values, and can be told to throw from one
// operation. Any Ice thread may dispatch; the record is guarded by its own mutex.
namespace LegacyProtocol {
namespace Testing {

class Recorder {
public:
    virtual ~Recorder() = default;

    // The next dispatches of operation run thrower (which throws) instead of answering.
    void failWith(const std::string& operation, std::function<void()> thrower);
    std::vector<std::string> calls() const;
    // Waits until operation has been dispatched at least count times; false after the limit.
    bool waitForCall(const std::string& operation, std::size_t count = 1, int limitMs = 20000) const;
    // The operations recorded with their arguments, as "operation(arguments)".
    std::vector<std::string> details() const;
    // Waits until detail has been recorded; false after the limit.
    bool waitForDetail(const std::string& detail, int limitMs = 20000) const;

protected:
    void hit(const Ice::Current& current);
    // As hit, also recording "operation(arguments)".
    void hit(const Ice::Current& current, const std::string& arguments);

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_called;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_details;
    std::string m_failOperation;
    std::function<void()> m_thrower;
};

template <typename Base> class RecordingSession : public Base, public Recorder {
public:
    std::string getSessionName(const Ice::Current& c) override { return hit(c), "Recording"; }
    std::string getSessionId(const Ice::Current& c) override { return hit(c), "session-id"; }
    void enable(const Ice::Current& c) override { hit(c); }
    void disable(const Ice::Current& c) override { hit(c); }
    bool isEnabled(const Ice::Current& c) override { return hit(c), true; }
    void connectRemoteSession(const Ice::Identity&, const Ice::Current& c) override { hit(c); }
    void connectRemoteSessionAsProxy(const OrvCore::SessionIceIntfPrx&, const Ice::Current& c) override { hit(c); }
    void disconnectRemoteSession(const Ice::Current& c) override { hit(c); }
};

template <typename Base> class RecordingDeviceFactory : public RecordingSession<Base> {
public:
    void removeDeviceSession(const std::string&, const Ice::Current& c) override { this->hit(c); }
};

using RecordingSessionServant = RecordingSession<OrvCore::SessionIceIntf>;
using RecordingDeviceSession = RecordingSession<OrvCore::DeviceSessionIceIntf>;
using RecordingDeviceFactoryServant = RecordingDeviceFactory<OrvCore::DeviceFactoryIceIntf>;
using RecordingReceiverSession = RecordingDeviceFactory<OrvCore::ReceiverSessionIceIntf>;

class RecordingSenderSession : public RecordingDeviceFactory<OrvCore::SenderSessionIceIntf> {
public:
    Ice::ObjectPrx createVirtualAudioDevice(const Ice::Current& c) override;
    Ice::ObjectPrx createPhysicalMicDevice(const Ice::Current& c) override;
    Ice::ObjectPrx createKeybdMouseDevice(const Ice::Current& c) override;
    Ice::ObjectPrx createPenDevice(const Ice::Current& c) override;
    Ice::ObjectPrx createVirtualUsbDevice(const Ice::Current& c) override;
    Ice::ObjectPrx createClipboardDevice(const Ice::Current& c) override;
    Ice::ObjectPrx createSmartcardBusTransport(const Ice::Current& c) override;
};

class RecordingCodec : public OrvCodec::ICodecIntf, public Recorder {
public:
    void setCodec(OrvCodec::ImageCodec, const Ice::Current& c) override { hit(c); }
    OrvCodec::ImageCodec getCodec(const Ice::Current& c) override { return hit(c), OrvCodec::Tavix3; }
    void setQualityFactor(Ice::Int, const Ice::Current& c) override { hit(c); }
    Ice::Int getQualityFactor(const Ice::Current& c) override { return hit(c), 0; }
    OrvCodec::ImageCodecSeq getSupportedCodecs(const Ice::Current& c) override
    {
        return hit(c), OrvCodec::ImageCodecSeq();
    }
    void setQualityBoost(bool, const Ice::Current& c) override { hit(c); }
};

class RecordingLens : public Sender::IIceSenderLens, public Recorder {
public:
    bool isLensEnabled(const Ice::Current& c) override { return hit(c), false; }
    Sender::IIceLensRectSeq getLensViewport(const Ice::Current& c) override
    {
        return hit(c), Sender::IIceLensRectSeq();
    }
};

// Answers getPamResponse at once with the message texts as responses; getVordaReceiverVersion
// answers "20.4.2.9063".
class RecordingReceiver : public Receiver::IReceiverIntf, public Recorder {
public:
    void beginImageUpdate(const Ice::Current& c) override { hit(c); }
    void putImage(const Imagery::IImage&, const Ice::Current& c) override { hit(c); }
    void putImageUpdate(OrvCodec::ImageCodec, Ice::Short, Ice::Short, Ice::Short, Ice::Short,
                        const LegacyProtocol::WireByteView&, const Ice::Current& c) override
    {
        hit(c);
    }
    void isPutImageUpdateSupported(const Ice::Current& c) override { hit(c); }
    void putCopy(Ice::Short, Ice::Short, Ice::Short, Ice::Short, Ice::Short, Ice::Short, const Ice::Current& c) override
    {
        hit(c);
    }
    void endImageUpdate(Ice::Int, const Ice::Current& c) override { hit(c); }
    void setCursorShape(const Cursors::ICursorShapeData&, const Ice::Current& c) override { hit(c); }
    void setCursorPosition(Ice::Short, Ice::Short, const Ice::Current& c) override { hit(c); }
    void changeDisplayResolution(const Sender::IDisplayPropertiesPtr&, const Ice::Current& c) override { hit(c); }
    void setFloorOwner(bool, const Ice::Current& c) override { hit(c); }
    void getPamResponse_async(const Receiver::AMD_IReceiverIntf_getPamResponsePtr& callback,
                              const Receiver::PamMessageSeq& messages, const Ice::Current& c) override;
    void sync(const Ice::Current& c) override { hit(c); }
    void disconnect(const Ice::Current& c) override { hit(c); }
    void reconnect(const std::string&, const Ice::Current& c) override { hit(c); }
    void setReconnectCookie(const std::string&, const Ice::Current& c) override { hit(c); }
    void getHostName(std::string& hostName, const Ice::Current& c) override { hit(c), hostName = "receiver-host"; }
    std::string getVordaReceiverVersion(const Ice::Current& c) override { return hit(c), "20.4.2.9063"; }
    void isConnectionCompleteSupported(const Ice::Current& c) override { hit(c); }
    void lensEnableEvent(const Ice::Current& c) override { hit(c); }
    void lensDisableEvent(const Ice::Current& c) override { hit(c); }
    void lensViewportEvent(const Sender::IIceLensRectSeq&, const Ice::Current& c) override { hit(c); }
};

class RecordingSenderSecurity : public SecurityNS::ISenderSecurityIntf, public Recorder {
public:
    using Status = SecurityNS::SecurityStatus;
    using Token = SecurityNS::ISecurityToken;

    std::string getId(const Ice::Current& c) override { return hit(c), "sender-id"; }
    SecurityNS::AuthenticationMethodSeq getSupportedAuthenticationMethods(const Ice::Current& c) override;
    void TransmitReceiverVersion(const std::string&, const Ice::Current& c) override { hit(c); }
    void TransmitReceiverSyncString(const std::string&, const Ice::Current& c) override { hit(c); }
    Status OpenContext(std::string& contextId, const Ice::Current& c) override;
    Status CloseContext(const std::string&, const Ice::Current& c) override { return hit(c), SecurityNS::Success; }
    Status AuthenticateWindowsCredentials(const std::string&, const Token&, Token&, const Ice::Current& c) override;
    Status AuthenticateUserDomainPassword(const std::string&, const std::string&, const std::string&,
                                          const std::string&, const Ice::Current& c) override;
    Status AuthenticateUsingReconnectInfo(const std::string&, const std::string&, const Ice::Current& c) override;
    Status authenticateUserNamePassword(const std::string&, const std::string&, const std::string&,
                                        const Ice::Current& c) override;
    void authenticatePam_async(const SecurityNS::AMD_ISenderSecurityIntf_authenticatePamPtr& callback,
                               const std::string&, const Ice::Identity&, const Ice::Current& c) override;
    Status authenticateAnonymous(const std::string&, const Ice::Current& c) override
    {
        return hit(c), SecurityNS::Success;
    }
    void EnableVessaUdpTransport(const std::string&, const Ice::Current& c) override { hit(c); }
    void Authorize_async(const SecurityNS::AMD_ISenderSecurityIntf_AuthorizePtr& callback, const std::string&,
                         const Ice::Current& c) override;
    Status changePassword(const std::string&, const std::string&, const std::string&, const std::string&,
                          const std::string&, const Ice::Current& c) override;
    std::string getDeniedReason(const std::string&, const Ice::Current& c) override { return hit(c), "none"; }
    void enableStaticPort(const std::string&, const Ice::Current& c) override { hit(c); }
    void registerReceiver(const std::string&, const Ice::Identity&, const Ice::Current& c) override { hit(c); }
    void registerReceiverAsProxy(const std::string&, const Ice::ObjectPrx&, const Ice::Current& c) override { hit(c); }
    Status OpenContext2(const std::string&, std::string& contextId, const Ice::Current& c) override;
    LegacyProtocol::WireStrings getAvailableAuthenticatorPlugins(const Ice::Current& c) override
    {
        return hit(c), LegacyProtocol::WireStrings();
    }
    LegacyProtocol::WireBytes getSupportedAuthenticationMethods2(const Ice::Current& c) override
    {
        return hit(c), LegacyProtocol::WireBytes();
    }
    Status authenticateKerberosCredentials(const std::string&, const Token&, Token&, const Ice::Current& c) override;
};

// registerReceiver keeps a proxy for the given identity on the connection of the request, as a
// sender does, so a test can call the receiver back over it.
class RecordingSender : public Sender::ISenderIntf, public Recorder {
public:
    void registerReceiver(const Ice::Identity& ident, const Ice::Current& c) override;
    void registerReceiverForVessaUdp(const Ice::Identity& ident, const Ice::Current& c) override;
    void registerReceiverAsProxy(const Ice::ObjectPrx&, const Ice::Current& c) override { hit(c); }
    Ice::ObjectPrx getCodecIntf(const Ice::Current& c) override { return hit(c), Ice::ObjectPrx(); }
    Ice::ObjectPrx getDisplayIntf(const Ice::Current& c) override { return hit(c), Ice::ObjectPrx(); }
    Ice::ObjectPrx getLens(const Ice::Current& c) override { return hit(c), Ice::ObjectPrx(); }
    Ice::ObjectPrx createStreamControl(const Ice::Current& c) override { return hit(c), Ice::ObjectPrx(); }
    Sender::ISenderIntfPrx getVessaSenderIntf(const Ice::Current& c) override
    {
        return hit(c), Sender::ISenderIntfPrx();
    }
    std::string getTransportCapabilities(const Ice::Current& c) override { return hit(c), ""; }
    Ice::ObjectPrx getSenderDeviceFactory(const Ice::Current& c) override { return hit(c), Ice::ObjectPrx(); }
    void sync(const Ice::Current& c) override { hit(c); }
    Ice::Int getSyncTimeout(const Ice::Current& c) override { return hit(c), 30000; }
    void setSyncTimeout(Ice::Int, const Ice::Current& c) override { hit(c); }
    void connectionComplete(const Ice::Current& c) override { hit(c); }
    LegacyProtocol::WireStrings getVordaVersion(const Ice::Current& c) override
    {
        return hit(c), LegacyProtocol::WireStrings();
    }
    LegacyProtocol::WireStrings getVordaOS(const Ice::Current& c) override
    {
        return hit(c), LegacyProtocol::WireStrings();
    }
    LegacyProtocol::WireStrings getVordaModel(const Ice::Current& c) override
    {
        return hit(c), LegacyProtocol::WireStrings();
    }
    std::string getVordaArch(const Ice::Current& c) override { return hit(c), ""; }
    Sender::ServiceDict getServices(const Ice::Current& c) override { return hit(c), Sender::ServiceDict(); }

    // The receiver's callback object as the last registerReceiver built it; null before.
    Receiver::IReceiverIntfPrx callback() const;

private:
    mutable std::mutex m_callbackMutex;
    Receiver::IReceiverIntfPrx m_callback;
};

class RecordingSenderDisplay : public Sender::ISenderDisplayIntf, public Recorder {
public:
    void requestImageUpdate(bool, const Ice::Current& c) override { hit(c); }
    Sender::IDisplayPropertiesPtr getDisplayProperties(const Ice::Current& c) override;
    void setDisplayProperties(const Sender::IDisplayPropertiesPtr&, const Ice::Current& c) override { hit(c); }
    bool isImagePrefetchEnabled(const Ice::Current& c) override { return hit(c), true; }
    void setDisplays(const OrvDisplay::DisplayPropertiesSeq&, const Ice::Current& c) override { hit(c); }
    void setExperienceMode(Sender::ExperienceMode, const Ice::Current& c) override { hit(c); }
    void setMinimumImageQuality(Ice::Int, const Ice::Current& c) override { hit(c); }
    void setMinimumUpdateRate(Ice::Int, const Ice::Current& c) override { hit(c); }
    void setDesiredBandwidth(Ice::Int, const Ice::Current& c) override { hit(c); }
};

} // namespace Testing
} // namespace LegacyProtocol
