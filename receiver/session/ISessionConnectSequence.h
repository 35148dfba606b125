#pragma once

#include "receiver/connection/IConnectSequence.h"

#include <memory>

class ReceiverConnection;

namespace Receiver {

class ReceiverSession;

// What the session runs of the connect sequence its connection owns: the authentication half (on
// the connector thread), the post-authentication half (setupConnection, on the connect thread) and
// the whole sequence again for a reconnect (on the reconnect thread). Failures are the sequence's
// exceptions; authenticate answers false for an authentication that did not succeed, where the
// plain connect leaves that outcome for the first set-up step to read.
class ISessionConnectSequence : public IConnectSequence {
public:
    virtual bool authenticate() = 0;
};

// Makes the sequence for a new connection of the session; called on the thread that makes the
// connection. The connection owns the result.
class ISessionConnectSequenceFactory {
public:
    virtual ~ISessionConnectSequenceFactory() = default;
    virtual std::unique_ptr<ISessionConnectSequence> create(ReceiverConnection& connection,
                                                            ReceiverSession& session) = 0;
};

} // namespace Receiver
