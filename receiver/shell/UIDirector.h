#pragma once

#include <functional>
#include <memory>

namespace Security {
class CertificateStore;
}

namespace Receiver {

class IReceiverApplication;

// What the application's life cycle needs of the UI director: the calls of start-up, of the
// ordered shutdown and of directory mode. The full director (sessions, control panel, toolbars)
// implements this; until it exists the program runs a stand-in (MainWindowStandIn) that shows the
// main window. UI thread for every call; the application owns the director.
class UIDirector {
public:
    virtual ~UIDirector() = default;

    virtual void showMainUI() = 0;
    // The active-object start and stop, paired around the event loop.
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    virtual void disconnectAll() = 0;
    // Directory mode: refreshes the sessions' host names from the directory; false when it failed
    // (the director has shown why).
    virtual bool refreshDirectoryModeHostNames() = 0;
    // Directory mode: the control panel's connect-all.
    virtual void connectAll() = 0;

    // The director's factory: session count, the application (which it asks to stop), whether a
    // splash screen shows, and the certificate store it shares with the verifier.
    using Factory = std::function<std::unique_ptr<UIDirector>(int sessionCount, IReceiverApplication& application,
                                                              bool splashScreen,
                                                              std::shared_ptr<Security::CertificateStore> store)>;
};

} // namespace Receiver
