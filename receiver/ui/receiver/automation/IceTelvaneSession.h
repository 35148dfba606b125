#pragma once

#include "AutomationGuard.h"

#include "IceTelvaneTypeInfo.h"

#include "core/LegacyProtocol/LegacyProtocolTypes.h"
#include "receiver/connection/EmbeddedUtilities.h"
#include "utilities/CMutex/CSignal.h"

#include <Ice/Ice.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Receiver {
class IReceiverSession;
class IUiDirector;
} // namespace Receiver

namespace OrvTelvane {

// One receiver session driven by a controller. It makes and owns its session through the UI
// director, connects and disconnects it on the UI thread, relays the session's progress and
// failures to the controller's callback, answers the session's credential questions from the
// controller while the controller has hidden the receiver's dialogs, and makes virtual display
// objects over the same session.
//
// Threads: constructed on the UI thread; operations on the automation communicator's server
// threads; relays on the thread that emits the session's signal, bounded by the guard's time-out.
// The callback proxy is guarded by a lock; a relay works on its own copy. The destructor (any thread
// but one inside a relay) disconnects the session, has the director detach it on the UI thread and
// then releases it; the session object itself is deleted on the UI thread once no virtual display
// shares it any more.
class IceTelvaneSession : public IIceSession {
public:
    // Throws Utilities::Exception when the director makes no session.
    IceTelvaneSession(Ice::ObjectAdapterPtr adapter, Receiver::IUiDirector& director, AutomationGuardPtr guard);
    ~IceTelvaneSession() override;

    void Destroy(const Ice::Current& current) override;
    void Connect(const std::string& host, int port, const Ice::Current& current) override;
    void Disconnect(const Ice::Current& current) override;
    void AddEventHandler(const IIceSessionEventsPrx& handler, const Ice::Current& current) override;
    void RemoveEventHandler(const Ice::Current& current) override;
    void IsEventHandlerInstalled(bool& installed, const Ice::Current& current) override;
    void ShowAuthenticationDialogs(const Ice::Current& current) override;
    void HideAuthenticationDialogs(const Ice::Current& current) override;
    void IsConnected(bool& connected, const Ice::Current& current) override;
    void CreateVirtualDisplay(IIceVirtualDisplayPrx& display, const Ice::Current& current) override;

    // The address text the director's connect path reads: the host alone for the default port,
    // otherwise host, ":" and the port. Empty for a host that is empty or holds blanks or control
    // characters, and for a port outside 1 to 65535.
    // The session objects that exist now, in this process.
    static int liveCount() { return s_live.load(); }

    static std::string composeAddress(const std::string& host, int port);
    // The controller's numbers for the session's reasons and PAM styles; unknown values give 0.
    static IIceDisconnectReason toDisconnectReason(EmbeddedDisconnectReason reason);
    static IIcePamMessageStyle toPamMessageStyle(int style);

    void onConnecting();
    void onConnected();
    void onUnableToConnect();
    void onDisconnected(EmbeddedDisconnectReason reason);
    void onAuthenticating();
    void onAuthenticated();
    void onNotAuthenticatedException();
    void onAuthorizing();
    void onAuthorized();
    void onNotAuthorizedException();
    void onVantorConsoleEnabledException();
    void onConnectionOk();
    void onConnectionWarning();
    void onConnectionError();
    void onGetUsernamePassword(bool* accepted, std::string* username, std::string* password);
    void onGetPamResponse(const LegacyProtocol::PamMessage& message, std::string* response);
    void onDnsLookupFailed();
    void onConnectTimeout();
    void onSwiftlaneSwitchTimeout();
    void onConnectionTypeMismatch();

private:
    using Slot = OrvUtils::CSlot<IceTelvaneSession>;
    // Calls the callback with the installed proxy, if any; a failure of the controller is dropped.
    void relay(const char* handlerName, const char* debugText,
               const std::function<void(const IIceSessionEventsPrx&)>& call);
    void connectSlots();
    void disconnectSlots();

    Ice::ObjectAdapterPtr m_adapter;
    Receiver::IUiDirector& m_director;
    AutomationGuardPtr m_guard;
    std::shared_ptr<Receiver::IReceiverSession> m_session;
    // Set once the session has left the user interface (on the UI thread, at most once).
    std::shared_ptr<std::atomic<bool>> m_detached = std::make_shared<std::atomic<bool>>(false);
    std::mutex m_handlerLock;
    IIceSessionEventsPrx m_handler;
    Slot m_connecting{this, &IceTelvaneSession::onConnecting};
    Slot m_connected{this, &IceTelvaneSession::onConnected};
    Slot m_unableToConnect{this, &IceTelvaneSession::onUnableToConnect};
    OrvUtils::CSlot<IceTelvaneSession, EmbeddedDisconnectReason> m_disconnected{this,
                                                                                &IceTelvaneSession::onDisconnected};
    Slot m_authenticating{this, &IceTelvaneSession::onAuthenticating};
    Slot m_authenticated{this, &IceTelvaneSession::onAuthenticated};
    Slot m_notAuthenticated{this, &IceTelvaneSession::onNotAuthenticatedException};
    Slot m_authorizing{this, &IceTelvaneSession::onAuthorizing};
    Slot m_authorized{this, &IceTelvaneSession::onAuthorized};
    Slot m_notAuthorized{this, &IceTelvaneSession::onNotAuthorizedException};
    Slot m_vantorConsoleEnabled{this, &IceTelvaneSession::onVantorConsoleEnabledException};
    Slot m_connectionOk{this, &IceTelvaneSession::onConnectionOk};
    Slot m_connectionWarning{this, &IceTelvaneSession::onConnectionWarning};
    Slot m_connectionError{this, &IceTelvaneSession::onConnectionError};
    OrvUtils::CSlot<IceTelvaneSession, bool*, std::string*, std::string*> m_usernamePassword{
        this, &IceTelvaneSession::onGetUsernamePassword};
    OrvUtils::CSlot<IceTelvaneSession, const LegacyProtocol::PamMessage&, std::string*> m_pamResponse{
        this, &IceTelvaneSession::onGetPamResponse};
    Slot m_dnsLookupFailed{this, &IceTelvaneSession::onDnsLookupFailed};
    Slot m_connectTimeout{this, &IceTelvaneSession::onConnectTimeout};
    Slot m_swiftlaneSwitchTimeout{this, &IceTelvaneSession::onSwiftlaneSwitchTimeout};
    Slot m_connectionTypeMismatch{this, &IceTelvaneSession::onConnectionTypeMismatch};
    static std::atomic<int> s_live;
};

using IceTelvaneSessionPtr = IceInternal::Handle<IceTelvaneSession>;

} // namespace OrvTelvane
