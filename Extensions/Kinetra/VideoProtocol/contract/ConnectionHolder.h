#pragma once

#include <string>

class IConnection;

// What every protocol creator is handed: the connection (not owned; it outlives every protocol
// client made for it) and the unique id of the extension object on whose behalf the protocol
// works, which is the issuer of the issues the protocol reports. A plain value.
struct ConnectionHolder {
    IConnection* connection = nullptr;
    std::string uniqueId;
};
