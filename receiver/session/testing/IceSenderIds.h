#pragma once

#include "receiver/session/ISenderIdSource.h"
#include "utilities/Exception.h"

#include <ISecurityIntf.h>

#include <Ice/Ice.h>

#include <string>

namespace Receiver::Testing {

// Asks the security service at the host and port ("SenderImpl" over ssl) for the id of the sender
// instance that runs there, as the program's Ice facade does; no answer within a second is a
// Utilities::Exception. Any thread; the communicator must outlive it.
class IceSenderIds : public ISenderIdSource {
public:
    explicit IceSenderIds(Ice::CommunicatorPtr communicator) : m_communicator(std::move(communicator)) {}

    // The stop is not heeded: no test stops a question to this one.
    std::string getIdOfSender(const std::string& host, unsigned int port,
                              const std::shared_ptr<DialStop>& = nullptr) override
    {
        try {
            const auto security = SecurityNS::ISenderSecurityIntfPrx::uncheckedCast(
                m_communicator->stringToProxy("SenderImpl:ssl -h " + host + " -p " + std::to_string(port))
                    ->ice_timeout(1001));
            return security->getId();
        } catch (const Ice::Exception& e) {
            throw Utilities::Exception(std::string("no sender id: ") + e.what());
        }
    }

private:
    Ice::CommunicatorPtr m_communicator;
};

} // namespace Receiver::Testing
