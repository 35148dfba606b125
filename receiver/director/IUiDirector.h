#pragma once

#include "crestal/CrestalObjectT.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class ControlForm;

namespace Security {
class CertificateStore;
}

namespace Receiver {

class DisplayView;
class IReceiverApplication;

// What the rest of the program asks of the UI director: the application's start-up, shutdown and
// directory-mode calls, the input system's setup-mode and toolbar calls, the automation's dialog
// switch and the control panel the extension host builds its settings window over. The one director
// (receiver/director UIDirector) is registered process-wide under "UIDirector"; callers fetch it
// from the registry for every call, so a director that is gone is a registry lookup failure, never
// a dangling pointer. UI thread for every call unless an operation says otherwise.
class IUiDirector : public Crestal::CrestalObjectT<IUiDirector> {
public:
    ~IUiDirector() override = default;

    // Application life cycle.
    virtual void showMainUI() = 0;
    // The active-object start and stop, paired around the event loop.
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    virtual void disconnectAll() = 0;
    // Directory mode: refreshes the sessions' host names from the directory; false when it failed
    // (the director has shown why).
    virtual bool refreshDirectoryModeHostNames() = 0;
    // The control panel's connect: the first session to the host text (host, host:port or
    // [v6]:port).
    virtual void connectToSender(const std::string&) {}
    // Directory mode: the control panel's connect-all.
    virtual void connectAll() = 0;
    // The number of sessions in existence.
    virtual int countAllSessions() const = 0;
    // Starts the application's ordered shutdown (once).
    virtual void stopReceiver() = 0;
    // Hides the settings pages shown beside a display window.
    virtual void hideSettingsWindow() = 0;
    // Whether error message boxes are shown at all (the automation turns them off); any thread.
    virtual void showErrorDialogs() = 0;
    virtual void hideErrorDialogs() = 0;

    // Input system. A setup-mode key: the native virtual key code of the released key.
    virtual void slotQuasiKey(int keyCode) = 0;
    virtual void slotQuasiMode(bool on) = 0;
    virtual void handleVirtualMouseActivated(bool on) = 0;
    virtual void showToolbar() = 0;
    virtual void hideToolbar() = 0;

    // The control panel, whose settings area holds the extensions' pages; null when there is none.
    virtual ControlForm* getControlPanel() = 0;

    // The window picker: the sender's host name of a session by position, and whether the
    // session of a display view is connected now.
    virtual QString getSenderHostName(int) { return QString(); }
    virtual bool isConnected(DisplayView*) { return false; }

    // Builds the director and registers it under "UIDirector": session count, the application (which
    // it asks to stop), whether a splash screen shows, and the certificate store it shares with the
    // verifier. The registry keeps the director until the application removes it.
    using Factory = std::function<std::shared_ptr<IUiDirector>(int sessionCount, IReceiverApplication& application,
                                                               bool splashScreen,
                                                               std::shared_ptr<Security::CertificateStore> store)>;

    static inline std::string m_crestalName = "UIDirector";
};

} // namespace Receiver
