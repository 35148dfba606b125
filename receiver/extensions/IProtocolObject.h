#pragma once

#include <string>

// A lasting object of a protocol generation on the sending side; this host never makes or passes
// one, it only appears in the extension contract.
class IProtocolObject {
public:
    virtual ~IProtocolObject() = default;
    virtual std::string id() = 0;
};
