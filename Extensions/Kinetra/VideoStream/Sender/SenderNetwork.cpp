#include "SenderNetwork.h"

#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"
#include "utilities/SafePtr.h"

std::shared_ptr<IceNetwork> iceNetworkPtr(std::shared_ptr<INetwork> network)
{
    if (!network) {
        throw Utilities::Exception("Network was not an Ice Network or was empty");
    }
    return std::static_pointer_cast<IceNetwork>(network);
}

std::shared_ptr<IceNetwork> connectionNetwork(IConnection* connection)
{
    SafePtr<IConnection*> checked(connection);
    return iceNetworkPtr(checked->network());
}
