#pragma once

#include <memory>
#include <string>

namespace Receiver {

class DialStop;

// The id of the sender instance that answers at an address now (the Ice facade's query). Any
// thread; fails with a Utilities::Exception when nobody answers, or when the stop (which may be
// null) is stopped first: the question then ends at once. An empty id: the sender cannot tell.
class ISenderIdSource {
public:
    virtual ~ISenderIdSource() = default;
    virtual std::string getIdOfSender(const std::string& host, unsigned int port,
                                      const std::shared_ptr<DialStop>& stop = nullptr) = 0;
};

} // namespace Receiver
