#pragma once

#include "core/LegacyProtocol/Network/IceNetwork.h"

#include <memory>

class IConnection;

// The connection's network as the Ice network it is (no run-time type test). Throws "Resource is
// not valid" for a null connection and "Network was not an Ice Network or was empty" without one.
std::shared_ptr<IceNetwork> iceNetworkPtr(std::shared_ptr<INetwork> network);
std::shared_ptr<IceNetwork> connectionNetwork(IConnection* connection);
