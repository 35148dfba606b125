#pragma once

#include "core/LegacyProtocol/Session/ReceiverSessionIce.h"
#include "receiver/security/ReceiverSecurityContext.h"

#include <ISecurityIntf.h>

#include <Ice/Communicator.h>
#include <Ice/ObjectAdapter.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace SecurityNS {

// What a dial of the sender's security service gives: the result (0, or 6, 7, 8: see
// Receiver::IceFacade) with status 0, and the service's proxy (null when the object at the
// address is not a security service).
struct SecureContextResult {
    AuthenticationResult result = AuthFailure;
    SecurityStatus status = Success;
    ISenderSecurityIntfPrx proxy;
};

// What the security set-up gives: the context only with result 0.
struct SecurityContextResult {
    AuthenticationResult result = AuthFailure;
    SecurityStatus status = Success;
    std::shared_ptr<ReceiverSecurityContext> context;
};

} // namespace SecurityNS

namespace Security {
class CertificateStore;
}

namespace Receiver {

class DialStop;

// The process-wide entry to Ice before a session has its sender's main interface: the main
// communicator, the receiver's TLS adapter ("ssl") and accelerated adapter ("vessassl", the TLS
// adapter when the transport plug-in cannot make one), the dial of a sender's security service
// with its retries, the vetting of an authenticator plug-in, the security context of a
// connection and the sender's id. Ice failures on this road become Utilities exceptions
// (ConnectExceptions.h) and numeric results: 0 success, 1 failure, 6 host does not resolve,
// 3 dial stopped, 7 no answer within the dial time, 8 TLS or protocol refusal (a rejected certificate).
//
// Threads: init on the main thread before any other call; initializeSecurityContext is serialised
// by the facade's mutex (dial and retries included); everything else takes no lock, as the
// handles do not change after init. Any thread.
class IceFacade {
public:
    IceFacade();
    virtual ~IceFacade();
    IceFacade(const IceFacade&) = delete;
    IceFacade& operator=(const IceFacade&) = delete;

    // The single instance, made on first use; destroy (also registered for process exit) deletes
    // it, and a later Instance makes a fresh one.
    static IceFacade* Instance();
    static void destroy();

    // Stores the communicator and the certificate store its TLS verifier decides with (none in
    // tests that check no sender again), and makes both adapters. Throws what Ice throws when the
    // TLS adapter cannot be made or activated; the accelerated adapter's failure is logged, its
    // place taken by the TLS adapter and "Network.TavixSwiftlane.Available" set to "0".
    void init(const Ice::CommunicatorPtr& communicator,
              std::shared_ptr<Security::CertificateStore> certificateStore = nullptr);
    Ice::ObjectAdapterPtr getAdapter() const;
    Ice::ObjectAdapterPtr getVessaAdapter() const;
    Ice::CommunicatorPtr communicator() const;
    std::shared_ptr<Security::CertificateStore> certificateStore() const;

    // "SenderImpl:ssl -h <host> -p <port>" with the host checked and quoted for Ice (a host name,
    // IPv4, or an IPv6 literal, bare or in brackets) and the port 1..65535; anything else throws
    // Utilities::Exception naming the text, so no host can add an option or an endpoint. An empty
    // host or "localhost" gives the communicator's "Sender.Proxy", which must name only secure
    // endpoints (else Utilities::Exception); empty when unset.
    std::string generateProxyString(const std::string& host, unsigned int port) const;

    // The dial time from "Network.Timeout.Dialog" in milliseconds, at least 5000.
    static int dialTimeMs();
    // The connection's error time from "Network.Timeout.Error" in milliseconds (30000 when it
    // cannot be read or is not above 0): every call of the security set-up is given up on after it.
    static int errorTimeMs();

    // Under the facade's mutex: dial, vet the authenticator, make the context, whose calls to the
    // sender carry the error time as their invocation time-out (but for the two the sender answers
    // when its own dialogue ends, see ReceiverSecurityContext). Throws only for a proxy string that
    // cannot be made or parsed. A stop (see getSenderSecurityContext) also ends the set-up's calls
    // over the dialled connection.
    SecurityNS::SecurityContextResult initializeSecurityContext(const std::string& host, unsigned int port,
                                                                const std::string& authenticatorId,
                                                                const std::string& reconnectCookie,
                                                                const std::shared_ptr<DialStop>& stop = nullptr);
    // Dials the security service for up to timeoutMs, retrying every 250 ms a connection that is
    // refused, lost or timed out. The proxy of a later attempt is given the full time-out on a
    // fresh connection, the attempt's own connection closed. With a stop, the dial ends with 3
    // (cancelled) as soon as it is stopped, and the stop is handed the connection the proxy uses.
    SecurityNS::SecureContextResult getSenderSecurityContext(const std::string& proxyString, int timeoutMs,
                                                             const std::shared_ptr<DialStop>& stop = nullptr);
    // The checked cast with Ice's failures translated; proxy is left null for an object that is
    // not a security service. A stop cancels the cast's question.
    void retrieveSecurityContext(const Ice::ObjectPrx& object, SecurityNS::ISenderSecurityIntfPrx& proxy,
                                 const std::shared_ptr<DialStop>& stop = nullptr);
    // Empty for no plug-in (empty or "default" in any case); else the sender's own spelling of
    // the plug-in it offers under that name, names compared without regard to case.
    std::string pickAuthId(const std::string& authenticatorId, const SecurityNS::ISenderSecurityIntfPrx& proxy);
    SecurityNS::SecurityContextResult createSecurityContext(const std::string& host,
                                                            const SecurityNS::ISenderSecurityIntfPrx& proxy,
                                                            const std::string& authId,
                                                            const std::string& reconnectCookie);
    // The newer operation's methods 0..6 in order (larger values dropped), or the older
    // operation's list for a sender without it.
    std::vector<SecurityNS::AuthenticationMethod>
    getSupportedAuthenticationMethods(const SecurityNS::ISenderSecurityIntfPrx& proxy);

    // Empty when the sender cannot say.
    std::string getIdOfSender(const SecurityNS::ISenderSecurityIntfPrx& proxy);
    // Dials for 1001 ms and asks within as long again; throws Utilities::Exception when the sender
    // does not answer the dial or the question in time, or when the stop ends them first (it
    // cancels the dial and closes the connection the question waits on); empty for any other
    // failure.
    std::string getIdOfSender(const std::string& host, unsigned int port,
                              const std::shared_ptr<DialStop>& stop = nullptr);

    std::string getLastHostname() const;

    // A new, unpaired device factory for the session, on the facade's communicator and TLS
    // adapter. Throws IceUtil::NullHandleException before init.
    OrvCore::ReceiverSessionIcePtr createReceiverSession(IReceiverSession& session) const;

private:
    // As getIdOfSender of a proxy; unanswered tells a question that got no answer within the
    // proxy's time-out from one the sender answered without an id.
    std::string getIdOfSender(const SecurityNS::ISenderSecurityIntfPrx& proxy, bool& unanswered);

    Ice::ObjectAdapterPtr createAdapter(const char* endpoints) const;
    void createVessaAdapter();
    void requireSecureEndpoints(const std::string& proxyText) const;

    Ice::CommunicatorPtr m_communicator;
    std::shared_ptr<Security::CertificateStore> m_certificateStore;
    Ice::ObjectAdapterPtr m_adapter;
    Ice::ObjectAdapterPtr m_vessaAdapter;
    std::mutex m_mutex;
    mutable std::mutex m_hostMutex;
    std::string m_lastHostname;
};

} // namespace Receiver
