#pragma once

namespace Crestal {

// Polymorphic base of every object the registry can hold.
class CrestalObject {
public:
    virtual ~CrestalObject() = default;
};

} // namespace Crestal
