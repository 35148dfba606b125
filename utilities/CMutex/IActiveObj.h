#pragma once

namespace Utilities {

// An object with an explicit activate/deactivate life, separate from construction. Called by the
// thread that owns the object.
class IActiveObj {
public:
    virtual ~IActiveObj() = default;
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    virtual bool isActive() const = 0;
    virtual void removeCircularDependencies() = 0;
};

} // namespace Utilities
