#pragma once

#include "receiver/connection/IConnectSequence.h"
#include "receiver/connection/contract/DisplayRefusal.h"

#include <memory>

class QWidget;
class ReceiverConnection;

// What a connection needs of the session that makes it: the session's number, its display view
// (null when it has none), the connect sequence the connection is to own, and where a refused
// display goes. The session outlives
// every connection it makes. Called on the thread that constructs the connection (the connector
// or the reconnect thread).
class IConnectionSession {
public:
    virtual ~IConnectionSession() = default;
    virtual unsigned int getId() const = 0;
    virtual QWidget* getDisplayView() const = 0;
    // May return null, for a connection that no sequence drives.
    virtual std::unique_ptr<IConnectSequence> createConnectSequence(ReceiverConnection& connection) = 0;
    // A display of the connection refused by its budget for decoded pictures, for the person; on
    // the thread that refused it (a decoder's), which must not wait for the person. A session
    // without a person to tell ignores it.
    virtual void displayRefused(const DisplayRefusal&) {}
};
