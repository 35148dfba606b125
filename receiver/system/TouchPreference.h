#pragma once

#include "crestal/CrestalObjectT.h"

#include <string>

namespace Receiver {

// Whether this machine takes touch input and whether the no-delay touch mode is on, read once at
// construction. The application shell makes it at start and registers it ("TouchPreference");
// later changes of the setting do not reach it. Any thread may read it.
class TouchPreference : public Crestal::CrestalObjectT<TouchPreference> {
public:
    TouchPreference();
    ~TouchPreference() override;

    virtual bool isTouchCapable() const { return m_touchCapable; }
    virtual bool isNoDelayModeEnabled() const { return m_noDelayMode; }

    static std::string m_crestalName;

private:
    bool m_touchCapable;
    bool m_noDelayMode;
};

} // namespace Receiver
