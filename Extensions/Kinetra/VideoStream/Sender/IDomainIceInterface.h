#pragma once

#include <string>

// The view through which IceProxyHelper publishes a sender-side domain object: the key its servant
// is registered under. Any thread; the text never changes.
class IDomainIceInterface {
public:
    virtual ~IDomainIceInterface() = default;
    virtual std::string getId() = 0;
};
