#pragma once

#include "core/LegacyProtocol/Receiver/Services/ReceiverRouters.h"

namespace Receiver {

class ReceiverSession;

// The least receiver of the sender's legacy control calls a session needs to be watched and
// reconnected: a sync stamps the session's pulse, the reconnect cookie is kept by the session.
// The sender's disconnect and reconnect requests and PAM prompts are logged and left to the
// session's legacy object. Ice server threads; the session outlives the router.
class SessionControlRouter : public IReceiverControlRouter {
public:
    explicit SessionControlRouter(ReceiverSession& session) : m_session(session) {}
    void getPamResponse(const std::vector<LegacyProtocol::PamMessage>& messages,
                        std::vector<std::string>& responses) override;
    void sync() override;
    void disconnect() override;
    void reconnect(const std::string& cookie) override;
    void setReconnectCookie(const std::string& cookie) override;
    void getHostName(std::string& name) override;
    std::string getVordaReceiverVersion() override;

private:
    ReceiverSession& m_session;
};

} // namespace Receiver
