#pragma once

#include "IActiveObj.h"
#include "IntrusiveRefCount.h"

namespace Utilities {

// Runs doActivate once on the way from inactive to active and doDeactivate once on the way back;
// repeated calls in the same state do nothing. An exception from a hook passes through and leaves
// the state unchanged. No lock: the owning thread calls it.
class ActiveObj : public virtual IActiveObj, public virtual IntrusiveRefCount {
public:
    ~ActiveObj() override = default;

    void activate() override;
    void deactivate() override;
    bool isActive() const override;
    void removeCircularDependencies() override;

protected:
    virtual void doActivate() {}
    virtual void doDeactivate() {}
    virtual void doRemoveCircularDependencies() {}

private:
    bool m_active = false;
};

} // namespace Utilities
