#pragma once

#include "receiver/session/ISenderIdSource.h"

namespace Receiver {

// The sender's id as the process's Ice facade dials it (a short dial of the sender's security
// service). Any thread.
class IceFacadeSenderIds : public ISenderIdSource {
public:
    std::string getIdOfSender(const std::string& host, unsigned int port,
                              const std::shared_ptr<DialStop>& stop = nullptr) override;
};

} // namespace Receiver
