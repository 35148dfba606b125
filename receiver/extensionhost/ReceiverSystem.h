#pragma once

#include "crestal/CrestalObjectT.h"

#include <memory>
#include <string>

class ExtensionManager;

namespace Receiver {

// Joins the extension host to the user interface once the UI director exists: gives the host's
// system interface a settings window over the director's control panel, then lets the extension
// manager create and initialise every loaded extension. Registered process-wide (not per session)
// under "ReceiverSystem"; made once during start-up, after the UI director.
//
// Threads: create and the construction on the UI thread.
class ReceiverSystem : public Crestal::CrestalObjectT<ReceiverSystem> {
public:
    ~ReceiverSystem() override = default;

    // The registered receiver system; the first call builds it (and initialises the extensions),
    // later calls return the same object. Throws Utilities::Exception "Instance has expired" when
    // the extension manager is gone, and the registry's lookup exception when no UI director is
    // registered while the host's own system interface needs its control panel.
    static std::shared_ptr<ReceiverSystem> create();

    // The process-wide extension manager; throws Utilities::Exception "Instance has expired" when
    // its owner has released it.
    static std::shared_ptr<ExtensionManager> getExtensionManager();

    static inline std::string m_crestalName = "ReceiverSystem";

private:
    ReceiverSystem();
    void createManagers();
};

} // namespace Receiver
