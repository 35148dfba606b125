#include "IceFacadeSenderIds.h"

#include "receiver/connection/IceFacade.h"

namespace Receiver {

std::string IceFacadeSenderIds::getIdOfSender(const std::string& host, unsigned int port,
                                              const std::shared_ptr<DialStop>& stop)
{
    return IceFacade::Instance()->getIdOfSender(host, port, stop);
}

} // namespace Receiver
