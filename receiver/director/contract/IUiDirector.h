#pragma once

#include "crestal/CrestalObjectT.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ControlForm;

namespace Security {
class CertificateStore;
}

namespace Receiver {

class DisplayView;
class IDisplayViewWindow;
class IReceiverApplication;
class IReceiverSession;
class SpecialKeySequenceControl;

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
    // Directory mode: the control panel's connect-all.
    virtual void connectAll() = 0;
    // Directory mode at start-up: Connect All as the control panel's button does it, so the button
    // is disabled while the automatic connects run. Without a control panel, connectAll.
    virtual void connectAllFromControlPanel() { connectAll(); }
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

    // The automation's sessions and window switch. createSession makes and activates a session
    // (null when none could be made); once deactivateSession has detached it from the user
    // interface, the caller owns it. connectToSender hands the session and its address text (host,
    // optionally ":" and a port) to the sender connector and returns at once. showControlPanel and
    // hideControlPanel post the change to the UI thread and may be called on any thread.
    virtual IReceiverSession* createSession() { return nullptr; }
    virtual void connectToSender(IReceiverSession&, const std::string&) {}
    virtual void deactivateSession(IReceiverSession&) {}
    virtual void showControlPanel() {}
    virtual void hideControlPanel() {}
    // The control panel's launcher: connects the first session to a host text (a name or address,
    // optionally with a port), the sessions connected at the moment, the host text of a session id,
    // and setup mode for every connected session.
    virtual void connectToSender(const std::string& host) { (void)host; }
    virtual int countActiveSessions() { return 0; }
    virtual QString sessionHostname(int id)
    {
        (void)id;
        return QString();
    }
    virtual void enableQuasiMode(bool on) { (void)on; }
    // Directory mode: the directory file's name, and the file chooser that may change it (the
    // platform directory stores the choice).
    virtual QString directoryFile() { return QString(); }
    virtual void chooseDirectoryFile() {}

    // The window picker: the sender's host name of a session id, the id of the session at a
    // position of the picker (the sessions in id order, one display view each; -1 past the last), and
    // whether the session of a display view is connected now. Ids only grow, so after sessions
    // are replaced a position and an id differ.
    virtual QString getSenderHostName(int) { return QString(); }
    virtual int sessionIdAt(int position) const { return position; }
    virtual bool isConnected(DisplayView*) { return false; }

    // What the setting handlers (receiver/ui/handlers) reach through the director; none of it is
    // owned by the caller and none of it may be kept past the call. The tables are in session-id
    // order: every session (connected or not), every display window, the display views of the
    // connected sessions and the input systems of the activated ones. The focused window has the
    // keyboard focus; the active one is the focused one, else the one of the highest session id.
    virtual std::vector<IReceiverSession*> getSessions() const { return {}; }
    virtual std::vector<IDisplayViewWindow*> getDisplayViewWindows() const { return {}; }
    virtual std::vector<DisplayView*> getActiveDisplayViews() const { return {}; }
    virtual std::vector<SpecialKeySequenceControl*> getInputSystems() const { return {}; }
    virtual IDisplayViewWindow* getFocusedDisplayViewWindow() const { return nullptr; }
    virtual IDisplayViewWindow* getActiveDisplayWindow() { return nullptr; }
    // The session id of a display window, -1 for one the director does not hold.
    virtual int getSessionIdOf(IDisplayViewWindow*) const { return -1; }
    // True when any session is connected.
    virtual bool isConnected() { return false; }
    // Shows the user error of the error table without waiting for the box (suppressed while
    // error dialogs are off).
    virtual void raiseUserError(int) {}

    // Builds the director and registers it under "UIDirector": session count, the application (which
    // it asks to stop), whether a splash screen shows, and the certificate store it shares with the
    // verifier. The registry keeps the director until the application removes it.
    using Factory = std::function<std::shared_ptr<IUiDirector>(int sessionCount, IReceiverApplication& application,
                                                               bool splashScreen,
                                                               std::shared_ptr<Security::CertificateStore> store)>;

    static inline std::string m_crestalName = "UIDirector";
};

} // namespace Receiver
