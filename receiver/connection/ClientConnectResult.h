#pragma once

#include "utilities/EnumParser.h"

// How a video-protocol client of the extension ended its connect; text forms through
// Cxx::getParser<ClientConnectResult>().
CXX_ENUM_CLASS(ClientConnectResult, int, Connected, NotSupported, NotAuthorized, ConnectFailed)
