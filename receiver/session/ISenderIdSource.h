#pragma once

#include <string>

namespace Receiver {

// The id of the sender instance that answers at an address now (the Ice facade's query). Any
// thread; fails with a Utilities::Exception when nobody answers. An empty id: the sender cannot
// tell.
class ISenderIdSource {
public:
    virtual ~ISenderIdSource() = default;
    virtual std::string getIdOfSender(const std::string& host, unsigned int port) = 0;
};

} // namespace Receiver
