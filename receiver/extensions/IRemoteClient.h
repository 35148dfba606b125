#pragma once

#include "receiver/connection/ClientConnectResult.h"

// The feature of an extension object that takes part in the connection itself: the connect
// sequence calls connect on its connect thread after the extension glue has run, and disconnect
// when the connection ends.
class IRemoteClient {
public:
    virtual ~IRemoteClient() = default;
    virtual ClientConnectResult connect() = 0;
    virtual void disconnect() = 0;
};
