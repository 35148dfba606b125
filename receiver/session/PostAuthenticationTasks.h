#pragma once

#include "core/LegacyProtocol/Network/INetwork.h"
#include "receiver/connection/ConnectSequence.h"
#include "receiver/session/PostAuthenticationHooks.h"

#include <Ice/Proxy.h>

#include <atomic>
#include <functional>

class ReceiverConnection;

namespace Receiver {

class ReceiverSession;

// The sixteen steps of a connection after authentication, as the connect sequence performs them
// (the flag true while reconnecting): check the outcome, fetch and register the sender's
// services, prepare the codec choice, choose the transport and move the services onto it, start
// the primary systems, hand the connected event to the UI thread, load and hook the extension
// objects, connect the extension clients, start the monitors, start the video pipeline, report
// completion and keep the program from being napped. Three can be undone: the extension objects,
// the extension clients and the process activity. When there are extension clients, the monitors
// start before they connect: a client's connect talks to the sender, and a sender that stops there
// is warned about and given up on at the warning and error times as anywhere later.
//
// Threads: the steps run on the thread running the phase (connect or reconnect thread), the
// undos where the connection is destroyed. The connection and the session outlive the object.
class PostAuthenticationTasks {
public:
    using AuthenticationOutcome = std::function<SecurityNS::AuthResult()>;

    PostAuthenticationTasks(ReceiverConnection& connection, ReceiverSession& session,
                            AuthenticationOutcome authenticationResult, PostAuthenticationHooks hooks);

    // The steps by their names, for the connect sequence.
    ConnectSequence::PostAuthenticationSteps steps();

    void verifyAuthenticationStatus(bool reconnecting);
    void retrieveSenderServices(bool reconnecting);
    void initializeCodecSelection(bool reconnecting);
    void selectTransportProtocol(bool reconnecting);
    void switchServicesToVessaUdp(bool reconnecting);
    void initializePrimarySystems(bool reconnecting);
    void initializeUi(bool reconnecting);
    void loadConnectionExtensions(bool reconnecting);
    void unloadConnectionExtensions(bool reconnecting);
    void hookLegacyProtocolLayer(bool reconnecting);
    void connectVideoLayer(bool reconnecting);
    void establishExtensionConnections(bool reconnecting);
    void disconnectExtensionConnections(bool reconnecting);
    void startConnectionStatusMonitors(bool reconnecting);
    void startVideoPipeline(bool reconnecting);
    void reportConnectionComplete(bool reconnecting);
    void preventSleep(bool reconnecting);
    void allowSleep(bool reconnecting);

    // The proxy with every endpoint of protocol "ssl" made "vessassl" (endpoints parsed by the
    // network); the identity, facet, hosts and every other endpoint stay as they are. Throws what
    // the network throws for an endpoint it cannot make.
    static Ice::ObjectPrx toVessaEndpoints(const Ice::ObjectPrx& proxy, const INetwork& network);
    // One endpoint's text ("ssl -h host -p port ...") with its protocol word "ssl" made
    // "vessassl"; any other endpoint unchanged.
    static std::string toVessaEndpoint(const std::string& endpointText);

private:
    // Runs the hook unless the connect was stopped first (endIfStopped).
    void runHook(const std::function<void()>& hook, const char* name);
    // Throws Utilities::ConnectionFailureException once the connection's connect or reconnect was
    // stopped: a step whose call failed under the stop goes no further, as its next call would
    // open a connection to the sender anew and wait its time-out. next names what is left out.
    void endIfStopped(const char* next) const;
    void startMonitors();

    ReceiverConnection& m_connection;
    ReceiverSession& m_session;
    AuthenticationOutcome m_authenticationResult;
    PostAuthenticationHooks m_hooks;
    // Whether this connection began the process activity, so an undo without it stays quiet.
    std::atomic<bool> m_activityStarted{false};
    // Set when the extension clients' step started the monitors of this run, cleared by the
    // monitors' own step, which then leaves them watching.
    bool m_monitorsStarted = false;
};

} // namespace Receiver
