/*
 * Carries out a controller's application-level requests and translates their failures into the
 * exceptions the automation interface declares. Settings requests go to the global property system
 * on the calling thread, while a session is constructed on the UI thread and then published from
 * the calling one. New sessions and control panels go through the guard's publish, so they answer
 * only to calls with the secret. Stop and both create operations are refused until Start has set
 * the shared connected flag. The event handler is the one piece of state that changes after
 * construction; onExit calls it when the application signals its exit.
 */
#include "IceTelvaneApp.h"

#include "IceTelvaneControlPanel.h"
#include "IceTelvaneSession.h"
#include "UiThreadWork.h"

#include "Properties/FileReader.h"
#include "Properties/PropertiesGlobalAccessor.h"
#include "receiver/director/contract/IUiDirector.h"
#include "receiver/globals/Globals.h"
#include "receiver/shell/AutomationControls.h"
#include "receiver/shell/IReceiverApplication.h"
#include "receiver/shell/PropertySources.h"
#include "receiver/shell/ReceiverProgramInfo.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "utilities/Log/LogStream.h"

#include <filesystem>
#include <new>
#include <sstream>

namespace OrvTelvane {

namespace {

// Never returns null: a global property system of another type, or none, throws. The callers run
// this inside their try blocks, so the controller sees IIceFailedException.
std::shared_ptr<Receiver::UserProperties> userProperties()
{
    auto properties = std::dynamic_pointer_cast<Receiver::UserProperties>(PropertiesGlobalAccessor::PropertiesPtr());
    if (!properties) {
        throw Utilities::Exception("the global property system is not the receiver's settings table");
    }
    return properties;
}

} // namespace

IceTelvaneApp::IceTelvaneApp(Ice::ObjectAdapterPtr adapter, Receiver::IReceiverApplication& application,
                             AutomationGuardPtr guard)
    : m_exitSlot(this, &IceTelvaneApp::onExit), m_adapter(std::move(adapter)), m_application(application),
      m_director(application.getDirector()), m_guard(std::move(guard))
{
    // Connected in the body, when the handler lock and all other members exist, since the signal
    // may run onExit from then on.
    m_application.signalExit.connect(m_exitSlot);
}

IceTelvaneApp::~IceTelvaneApp()
{
    // The slot is declared first and so destroyed last. Without this step a late exit signal could
    // reach onExit after the lock and the handler are gone.
    m_exitSlot.disconnectAll();
}

void IceTelvaneApp::GetVersion(std::string& version, const Ice::Current&)
{
    // The result travels as UTF-8 in the out parameter; the operation has no return value.
    version = Receiver::ReceiverProgramInfo::Instance()->getReceiverVersion().toUtf8().toStdString();
}

void IceTelvaneApp::Start(const Ice::Current&)
{
    LOG_DEBUG("IceTelvaneApp::Start");
    // Sets the connected flag and wakes the thread held in wait, so Stop, CreateReceiverSession
    // and CreateControlPanel are accepted from now on.
    Receiver::AutomationControls::getInstance()->start();
}

void IceTelvaneApp::Stop(const Ice::Current&)
{
    LOG_DEBUG("IceTelvaneApp::Stop");
    // Before Start the shell is still held at the start gate, so the caller is told the request is
    // pending.
    if (!Receiver::AutomationControls::m_isAppConnected) {
        throw IIcePendingException();
    }
    m_application.exit();
}

void IceTelvaneApp::GetProperty(const std::string& name, std::string& value, const Ice::Current&)
{
    LOG_DEBUG("IceTelvaneApp::GetProperty");
    try {
        value = PropertiesGlobalAccessor::Properties()->getPropertyValue(name);
    } catch (const std::exception& exception) {
        LOG_DEBUG("IceTelvaneApp::GetProperty: " << exception.what());
        // A lookup that fails with a standard exception still returns normally, with an empty
        // value. Only an exception of another kind becomes IIceFailedException.
        value.clear();
    } catch (...) {
        LOG_ERROR("IceTelvaneApp::GetProperty: Unspecified exception!");
        throw IIceFailedException();
    }
}

void IceTelvaneApp::SetProperty(const std::string& name, const std::string& value, const Ice::Current&)
{
    LOG_DEBUG("IceTelvaneApp::SetProperty");
    try {
        auto properties = userProperties();
        // The name is completed once, up front, so that the mutability check, the existence test
        // and the assignment all work on the same setting.
        const std::string fullName = properties->applyRootToProperty(name);
        // The controller proved the run's secret and so is the owner's: it sets what the property
        // system lets the automation source set, but never a setting's mutability.
        const std::string refusal = Receiver::mutabilityRefusal(fullName, properties->getRootId());
        if (!refusal.empty()) {
            LOG_WARN("IceTelvaneApp::SetProperty: refused " << fullName << ": " << refusal);
            throw IIceInvalidArgumentException();
        }
        // A name that does not exist yet is accepted only if it counts as dynamic. The ||
        // short-circuits, so setProperty is not even tried for other unknown names, and a
        // successful creation returns without the second assignment below.
        if (!properties->doesPropertyExist(fullName)) {
            if (!properties->isDynamicProperty(fullName) ||
                !properties->setProperty(fullName, value, Utilities::IProperty::AUTOMATIONAPI)) {
                LOG_WARN("IceTelvaneApp::SetProperty: there is no setting " << fullName);
                throw IIceInvalidArgumentException();
            }
            return;
        }
        // Set on the property itself, so that a refusal (an immutable setting) reaches the caller.
        try {
            properties->getProperty(fullName)->setValue(value, Utilities::IProperty::AUTOMATIONAPI);
        } catch (const std::exception& refused) {
            // Caught at this level so that a refused value is reported as an invalid argument; the
            // outer handlers would turn it into IIceFailedException.
            LOG_WARN("IceTelvaneApp::SetProperty: " << refused.what());
            throw IIceInvalidArgumentException();
        }
    } catch (const IIceException&) {
        // Lets through the exceptions chosen above. It must come first, because Ice's exceptions
        // are also standard exceptions and the next handler would replace an invalid argument with
        // a general failure.
        throw;
    } catch (const std::exception& exception) {
        LOG_ERROR("IceTelvaneApp::SetProperty: " << exception.what());
        throw IIceFailedException();
    } catch (...) {
        LOG_ERROR("IceTelvaneApp::SetProperty: Unspecified exception!");
        throw IIceFailedException();
    }
}

void IceTelvaneApp::LoadProperties(const std::string& fileName, const Ice::Current&)
{
    try {
        std::error_code error;
        // With an error code, status does not throw: a missing or unreachable path simply has a
        // type that is not regular. Directories, devices and pipes are turned away before the file
        // is opened, which matters because opening a pipe can block the server thread.
        if (!std::filesystem::is_regular_file(std::filesystem::status(fileName, error))) {
            LOG_ERROR("IceTelvaneApp::LoadProperties: " << fileName << " is not a readable regular file");
            throw IIceFailedException();
        }
        const auto size = std::filesystem::file_size(fileName, error);
        // The size is checked before a reader is made. A file of exactly the limit still passes;
        // one byte more is refused.
        if (error || size > Receiver::MAX_CONNECTION_FILE_BYTES) {
            LOG_ERROR("IceTelvaneApp::LoadProperties: " << fileName << " has " << size << " bytes, over the limit of "
                                                        << Receiver::MAX_CONNECTION_FILE_BYTES
                                                        << "; nothing is loaded");
            throw IIceFailedException();
        }
        auto reader = std::make_shared<FileReader>(fileName);
        if (!reader->isOpen()) {
            LOG_ERROR("IceTelvaneApp::LoadProperties: " << fileName << " cannot be read");
            throw IIceFailedException();
        }
        // The controller's file applies as its calls do: as the owner's command line would, under
        // the property system's rights, never changing a setting's mutability.
        auto properties = userProperties();
        // The filter captures its own copy of the root id, so it does not depend on this call's
        // locals if the parser keeps it. It applies the same mutabilityRefusal rule as
        // SetProperty, here to each name it is asked about.
        const std::string root = properties->getRootId();
        properties->parseProperties(std::make_shared<Receiver::RestrictedFileParser>(
            reader, Utilities::IProperty::COMMANDLINE,
            [root](const std::string& name) { return Receiver::mutabilityRefusal(name, root); }, fileName));
    } catch (const IIceException&) {
        throw;
    } catch (const std::exception& exception) {
        LOG_ERROR("IceTelvaneApp::LoadProperties: " << exception.what());
        throw IIceFailedException();
    } catch (...) {
        LOG_ERROR("IceTelvaneApp::LoadProperties: Unspecified exception!");
        throw IIceFailedException();
    }
}

void IceTelvaneApp::SaveProperties(const std::string& fileName, const Ice::Current&)
{
    bool saved = false;
    try {
        // The settings table's file leaves out every secret (passwords and their kin).
        saved = userProperties()->save(fileName);
    } catch (const std::exception& exception) {
        LOG_ERROR("IceTelvaneApp::SaveProperties: " << exception.what());
        throw IIceFailedException();
    } catch (...) {
        LOG_ERROR("IceTelvaneApp::SaveProperties: Unspecified exception!");
        throw IIceFailedException();
    }
    // A false result and an exception both reach the controller as IIceFailedException, but the
    // false result is not logged here.
    if (!saved) {
        throw IIceFailedException();
    }
}

void IceTelvaneApp::CreateReceiverSession(IIceSessionPrx& session, const Ice::Current&)
{
    // Tested before any work is queued, so a call that comes too early does not touch the UI
    // thread.
    if (!Receiver::AutomationControls::m_isAppConnected) {
        throw IIcePendingException();
    }
    LOG_DEBUG("IceTelvaneApp::CreateReceiverSession");
    try {
        // The servant is made on the UI thread, where the director makes and activates the session.
        // The hand-over never runs the work once this has given up (the user interface ending),
        // and waits for work that has begun, so the work's captures outlive it.
        IceTelvaneSessionPtr made;
        // The work captures these copies by value and does not use this object's members. Only the
        // result slot is captured by reference, which requires this function to stay until the
        // work has finished.
        const Ice::ObjectAdapterPtr adapter = m_adapter;
        Receiver::IUiDirector* const director = m_director;
        const AutomationGuardPtr guard = m_guard;
        const bool ran = runOnUiThread([&made, adapter, director, guard] {
            // Counted here, on the UI thread, where every session servant is made, so that calls on
            // several server threads cannot pass the bound together.
            if (IceTelvaneSession::liveCount() >= IceTelvaneApp::kMaxSessions) {
                // The bound is kMaxSessions, which is 10: with 9 live servants a tenth is made,
                // with 10 the request stops here.
                LOG_WARN("refused: " << IceTelvaneSession::liveCount()
                                     << " automation sessions exist, the most the "
                                        "receiver holds");
                // Leaves the result null, which the calling thread reads as a refusal.
                return;
            }
            if (director != nullptr) {
                made = new IceTelvaneSession(adapter, *director, guard);
            }
        });
        // Three cases meet here: the work was not run, the session limit was reached, or there is
        // no director. The controller gets the same exception for each; the log's WARN line marks
        // the limit.
        if (!ran || !made) {
            LOG_ERROR("IceTelvaneApp::CreateReceiverSession: no session could be made");
            throw IIceFailedException();
        }
        // The servant was made just above, so its type is known and no query is needed. A
        // checkedCast would send a request through the secret check, and would then need the
        // guard's context.
        session = IIceSessionPrx::uncheckedCast(m_guard->publish(m_adapter, made));
    } catch (const IIceException&) {
        throw;
    } catch (const std::bad_alloc&) {
        LOG_DEBUG("IceTelvaneApp::CreateReceiverSession: Out of memory!");
        throw IIceOutOfMemoryException();
    } catch (const Ice::Exception& exception) {
        LOG_DEBUG("IceTelvaneApp::CreateReceiverSession: " << AutomationGuard::describe(exception));
        // Ice's own exceptions, such as the one for an adapter already deactivated, pass on
        // unchanged and are not turned into IIceFailedException.
        throw;
    } catch (...) {
        LOG_DEBUG("IceTelvaneApp::CreateReceiverSession: Unspecified exception!");
        throw IIceFailedException();
    }
}

void IceTelvaneApp::AddEventHandler(const IIceAppEventsPrx& handler, const Ice::Current&)
{
    LOG_DEBUG("IceTelvaneApp::AddEventHandler");
    // Null is refused, so a handler can be cleared only through RemoveEventHandler.
    if (!handler) {
        throw IIceInvalidArgumentException();
    }
    std::lock_guard<std::mutex> lock(m_handlerLock);
    // A new handler silently replaces the previous one. The stored proxy already carries the
    // guard's time-out, so onExit needs no limit of its own.
    m_eventHandler = m_guard->bounded(handler);
}

void IceTelvaneApp::RemoveEventHandler(const Ice::Current&)
{
    LOG_DEBUG("IceTelvaneApp::RemoveEventHandler");
    std::lock_guard<std::mutex> lock(m_handlerLock);
    // Removing when nothing is installed is an error, so a second removal in a row fails.
    if (!m_eventHandler) {
        throw IIceFailedException();
    }
    m_eventHandler = nullptr;
}

void IceTelvaneApp::IsEventHandlerInstalled(bool& installed, const Ice::Current&)
{
    std::lock_guard<std::mutex> lock(m_handlerLock);
    // Says only that a proxy is stored; the controller behind it is not contacted.
    installed = static_cast<bool>(m_eventHandler);
}

void IceTelvaneApp::CreateControlPanel(IIceControlPanelPrx& controlPanel, const Ice::Current&)
{
    if (!Receiver::AutomationControls::m_isAppConnected) {
        LOG_ERROR("IceTelvaneApp::CreateControlPanel: Not connected!");
        throw IIcePendingException();
    }
    try {
        // The director may be null and is dereferenced below. The exception thrown for it ends in
        // the catch-all, so the controller receives IIceFailedException.
        if (m_director == nullptr) {
            throw Utilities::Exception("no UI director");
        }
        // The panel is constructed on the calling server thread, without a hand-over to the UI
        // thread, and its reference to the director must stay valid as long as the adapter holds
        // it.
        controlPanel =
            IIceControlPanelPrx::uncheckedCast(m_guard->publish(m_adapter, new IceTelvaneControlPanel(*m_director)));
    } catch (const std::bad_alloc&) {
        LOG_ERROR("IceTelvaneApp::CreateControlPanel: Out of memory!");
        throw IIceOutOfMemoryException();
    } catch (...) {
        // Ice exceptions from publishing land here too and become IIceFailedException, whereas
        // CreateReceiverSession passes them on.
        LOG_ERROR("IceTelvaneApp::CreateControlPanel: Unhandled exception!");
        throw IIceFailedException();
    }
}

void IceTelvaneApp::DisableSplash(const Ice::Current&)
{
    // Not tied to the connected flag, so a controller can call it before Start, while the start-up
    // is still held.
    Receiver::Globals::isShowSplash = false;
}

void IceTelvaneApp::onExit()
{
    LOG_DEBUG("IceTelvaneApp::onExit");
    IIceAppEventsPrx handler;
    {
        std::lock_guard<std::mutex> lock(m_handlerLock);
        // The copy lets the lock go before the remote call. If it were held, a controller that
        // calls RemoveEventHandler while handling OnExit would block until the time-out ended the
        // call.
        handler = m_eventHandler;
    }
    if (!handler) {
        return;
    }
    try {
        // Waits for the controller's answer. When the bound set in AddEventHandler runs out, Ice
        // raises one of its own exceptions, which the first handler absorbs.
        handler->OnExit();
    } catch (const Ice::Exception&) {
        // A controller that has gone, or does not answer in time, changes nothing about the exit.
    } catch (...) {
        // Other exceptions stop here as well, so none reaches the code that raised the exit
        // signal.
        LOG_ERROR("IceTelvaneApp::onExit() Unexpected exception");
    }
}

} // namespace OrvTelvane
