#pragma once

#include "utilities/EnumParser.h"

// A connection's state as the connection object reports it; the text forms come from the
// declaration through Cxx::getParser<NetworkStatus>().
CXX_ENUM_CLASS(NetworkStatus, int, Connecting, Reconnecting, Disconnected, Disconnecting_Graceful,
               Disconnecting_Forceful, Connected, Warning)
