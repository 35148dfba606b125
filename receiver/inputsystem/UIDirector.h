#pragma once

#include "crestal/CrestalObjectT.h"

#include <string>

namespace Receiver {

// Stand-in for the UI director (the user-interface component builds the real one): what the
// input system asks of it, fetched from the registry under "UIDirector" at every call. UI thread.
class UIDirector : public Crestal::CrestalObjectT<UIDirector> {
public:
    ~UIDirector() override = default;

    // A setup-mode key: the native virtual key code of the released key.
    virtual void slotQuasiKey(int keyCode) = 0;
    virtual void slotQuasiMode(bool on) = 0;
    virtual void handleVirtualMouseActivated(bool on) = 0;
    virtual void showToolbar() = 0;
    virtual void hideToolbar() = 0;

    static inline std::string m_crestalName = "UIDirector";
};

} // namespace Receiver
