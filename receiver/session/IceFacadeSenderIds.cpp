#include "IceFacadeSenderIds.h"

#include "receiver/connection/IceFacade.h"

namespace Receiver {

std::string IceFacadeSenderIds::getIdOfSender(const std::string& host, unsigned int port)
{
    return IceFacade::Instance()->getIdOfSender(host, port);
}

} // namespace Receiver
