#pragma once

#include "AutomationGuard.h"

#include "IceTelvaneTypeInfo.h"

#include "utilities/CMutex/CSignal.h"

#include <Ice/Ice.h>

#include <mutex>
#include <string>

namespace Receiver {
class IReceiverApplication;
class IUiDirector;
} // namespace Receiver

namespace OrvTelvane {

// The application object a controller reaches first, through the endpoint file: it releases the
// start-up (Start), asks the receiver to exit (Stop), reads and writes settings and settings files,
// creates session and control-panel objects on its own adapter, and tells its event handler when the
// receiver exits. One per adapter, each with its own handler.
//
// Threads: operations on the automation communicator's server threads; onExit on the thread that
// calls the application's exit (a server thread for Stop, the UI thread when the user closes the
// window). The handler is guarded by a lock; a relay works on its own copy.
class IceTelvaneApp : public IIceApp {
public:
    // The session objects a controller may hold at once, the sessions the receiver's table
    // provides for; one more is refused until one is destroyed.
    static constexpr int kMaxSessions = 10;

    IceTelvaneApp(Ice::ObjectAdapterPtr adapter, Receiver::IReceiverApplication& application, AutomationGuardPtr guard);
    ~IceTelvaneApp() override;

    void GetVersion(std::string& version, const Ice::Current& current) override;
    void Start(const Ice::Current& current) override;
    void Stop(const Ice::Current& current) override;
    void GetProperty(const std::string& name, std::string& value, const Ice::Current& current) override;
    // Sets the setting with the source AUTOMATIONAPI under the property system's rights; an unknown
    // name, a setting those rights keep locked, and any setting's mutability (".IsMutable", the
    // root) fail with IIceInvalidArgumentException, the one the operation declares, and a WARN line.
    void SetProperty(const std::string& name, const std::string& value, const Ice::Current& current) override;
    // Applies the file's lines with the source COMMANDLINE under the property system's rights, less
    // any setting's mutability and any line with a NUL byte (each named at WARN); a path that is no
    // readable regular file, or one over Receiver::MAX_CONNECTION_FILE_BYTES, fails.
    void LoadProperties(const std::string& fileName, const Ice::Current& current) override;
    // Writes every setting but the credentials, to a file of this user's alone (0600).
    void SaveProperties(const std::string& fileName, const Ice::Current& current) override;
    // Fails once kMaxSessions session objects exist.
    void CreateReceiverSession(IIceSessionPrx& session, const Ice::Current& current) override;
    void AddEventHandler(const IIceAppEventsPrx& handler, const Ice::Current& current) override;
    void RemoveEventHandler(const Ice::Current& current) override;
    void IsEventHandlerInstalled(bool& installed, const Ice::Current& current) override;
    void CreateControlPanel(IIceControlPanelPrx& controlPanel, const Ice::Current& current) override;
    void DisableSplash(const Ice::Current& current) override;

    // The receiver exits: OnExit to the installed handler, waited for within the guard's time-out.
    virtual void onExit();

private:
    OrvUtils::CSlot<IceTelvaneApp> m_exitSlot;
    Ice::ObjectAdapterPtr m_adapter;
    Receiver::IReceiverApplication& m_application;
    Receiver::IUiDirector* m_director;
    AutomationGuardPtr m_guard;
    std::mutex m_handlerLock;
    IIceAppEventsPrx m_eventHandler;
};

} // namespace OrvTelvane
