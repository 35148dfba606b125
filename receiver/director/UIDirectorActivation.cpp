// The UI director's sessions: making one with its display parts, activating it (window, input
// system, statistics, settings, signals) and deactivating it again.
#include "UIDirector.h"

#include "CredentialBroker.h"
#include "SenderConnector.h"

#include "crestal/CrestalRegistry.h"
#include "receiver/display/DisplayModel.h"
#include "receiver/display/IResolutionState.h"
#include "receiver/globals/Globals.h"
#include "receiver/input/InputSystemFacade.h"
#include "receiver/inputsystem/InputSystemFactory.h"
#include "receiver/inputsystem/InputSystemToIceTransportAdapter.h"
#include "receiver/inputsystem/InputSystemToQtAdapter.h"
#include "receiver/session/DisplaySessionLink.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/handlers/SettingHandlers.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/view/DisplayView.h"
#include "receiver/view/SessionDisplayView.h"
#include "receiver/windows/DisplayViewWindowFactory.h"
#include "receiver/windows/IDisplayViewWindowDirector.h"
#include "receiver/windows/IDisplayViewWindowPanel.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/HelpViewer/INativeNotifications.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Statistics/DataTracker.h"
#include "utilities/Statistics/Statistics.h"
#include "utilities/ThreadChecker.h"

#include <QApplication>
#include <QComboBox>
#include <QThread>

namespace Receiver {

namespace {

// Length of the moving average behind each statistics tracker that activateSession() makes.
constexpr double kTrackerSamples = 10;

// What a display window asks of the director, passed on.
class DirectorWindowSide : public IDisplayViewWindowDirector {
public:
    explicit DirectorWindowSide(UIDirector& director) : m_director(director) {}
    void disconnect(IDisplayViewWindow* window) override { m_director.disconnect(window); }
    void sendCtrlAltDel(IDisplayViewWindow* window) override { m_director.sendCtrlAltDel(window); }
    void hideSettingsWindow() override { m_director.hideSettingsWindow(); }
    QObject* getWindowModeHandler() override { return m_director.getWindowModeHandler(); }

private:
    UIDirector& m_director;
};

// What a display window asks of the control panel: the disconnect question and setup mode, passed
// on while the panel exists. Without it a window could never be closed, so its absence (the
// panel is gone at shutdown) answers no and leaves the session as it is.
class ControlPanelWindowSide : public IDisplayViewWindowPanel {
public:
    explicit ControlPanelWindowSide(const QPointer<ZqMainUI>& panel) : m_panel(panel) {}
    bool promptForDisconnectAndGetResponse(bool all) override
    {
        if (!m_panel) {
            LOG_WARN("UIDirector: a display window asked to disconnect, but the control panel is gone");
            return false;
        }
        return m_panel->promptForDisconnectAndGetResponse(all);
    }
    void setSetupModeEnabled(bool enabled) override
    {
        if (m_panel) {
            m_panel->setSetupModeEnabled(enabled);
        }
    }

private:
    // A reference to the director's own QPointer, not a copy of the panel pointer. A panel set or
    // destroyed after this object was made is therefore noticed at the next call, and the QPointer
    // itself has to outlive this object.
    const QPointer<ZqMainUI>& m_panel;
};

// Reads a global property as text. A property that cannot be read gives an empty string without a
// log line, so callers cannot tell a missing value from an empty one.
QString globalText(const std::string& key)
{
    try {
        return PropertiesGlobalAccessor::Properties()->get<QString>(key);
    } catch (const std::exception&) {
        return QString();
    }
}

// Reads a user setting and falls back to the given value when the read throws, so one unreadable
// setting does not abort an activation. Unlike globalText() it logs the failure. T must be named
// by the caller where the fallback's type differs from the stored one.
template <typename T> T settingOr(const std::string& key, T fallback)
{
    try {
        return UserProperties::get<T>(key);
    } catch (const std::exception& exception) {
        LOG_WARN("UIDirector: the setting " << key << " cannot be read: " << exception.what());
        return fallback;
    }
}

// Registry key of one session's transport adapter, built from the session id and the adapter's
// registered name. deactivateSession() removes the adapter under this key, so it has to match the
// key used at registration.
std::string transportAdapterKey(int id)
{
    return Crestal::CrestalRegistry::getIdName(id, InputSystemToIceTransportAdapter::m_crestalName);
}

// The display model and view are made before their session and reach it through a link; the
// model's last holder (the session or the view) keeps the link alive with it.
IReceiverSession* makeSessionWithView()
{
    // Construction runs in a fixed order: link, model, view, session, then bind. The model and
    // view take the link by reference while it has no session behind it yet, so nothing before
    // bind() may count on reaching the session through it.
    auto link = std::make_shared<DisplaySessionLink>();
    std::vector<DisplayModel::ComponentMaker> makers = DisplayModel::componentMakers();
    // These five makers are appended to the model's standard ones. The resolution state among them
    // is what initSessionSignals() later looks up to tell the window about size changes.
    makers.insert(makers.end(),
                  {&DisplayModel::makeFloorControlState, &DisplayModel::makeDecoderState,
                   &DisplayModel::makeResolutionState, &DisplayModel::makeInputState, &DisplayModel::makeTabletState});
    // The deleter captures the link, and that is the whole ownership trick: the lambda lives in
    // the shared pointer's control block, so the link is released only after the model has been
    // deleted, and the model's destructor can still use it.
    std::shared_ptr<DisplayModel> model(new DisplayModel(*link, makers), [link](DisplayModel* gone) { delete gone; });
    auto* view = new DisplayView(*link, nullptr, "DisplayView", model);
    SessionCollaborators parts;
    parts.displayModel = model;
    parts.displayView = std::make_shared<SessionDisplayView>(view, *model);
    auto* session = new ReceiverSession(nullptr, "ReceiverSession", parts);
    link->bind(session);
    return session;
}

// The UI adapter exists once a session has an input system.
void publishActiveDisplayViews(const std::vector<DisplayView*>& views)
{
    Crestal::CrestalRegistry* registry = Crestal::CrestalRegistry::instance();
    if (registry->contains(InputSystemToQtAdapter::m_crestalName)) {
        registry->get<InputSystemToQtAdapter>(InputSystemToQtAdapter::m_crestalName)->setActiveDisplayViews(views);
    }
}

} // namespace

// Makes a session, activates it and only then announces it, so a listener to signalSessionCreated
// finds the id already in the director's maps with its window and signals in place. The
// authenticator id is set before activation because activation may already start a connection; it
// is empty when the property cannot be read.
IReceiverSession* UIDirector::createSession()
{
    TELVANE_ASSERT_UI_THREAD();
    IReceiverSession* session = makeSessionWithView();
    session->setAuthenticatorId(globalText("AuthenticatorId"));
    activateSession(*session);
    signalSessionCreated(session->getId());
    return session;
}

// Builds everything the director keeps for one session. The id ties it together: it keys the maps,
// the numbered trackers and the per-session settings, and deactivateSession() uses it to find them
// again. A session without a display view, or whose input system fails, is still activated, with
// those parts left out.
void UIDirector::activateSession(IReceiverSession& session)
{
    TELVANE_ASSERT_UI_THREAD();
    // Both adapters are made together on the first activation and reused afterwards, so testing
    // one pointer covers the two.
    if (!m_windowSide) {
        m_windowSide = std::make_unique<DirectorWindowSide>(*this);
        m_panelSide = std::make_unique<ControlPanelWindowSide>(m_controlPanel);
    }
    IDisplayViewWindow* window = DisplayViewWindowFactory::create(*m_windowSide, m_panelSide.get());
    connect(&session, &IReceiverSession::signalCodecChanged, this, &UIDirector::slotCodecChanged, Qt::DirectConnection);
    connect(&session, &IReceiverSession::signalExperienceModeNotSupported, this,
            &UIDirector::slotExperienceModeNotSupported, Qt::DirectConnection);
    if (m_nativeNotifications != nullptr) {
        connect(m_nativeNotifications, SIGNAL(applicationDidExitFullScreen()), window,
                SLOT(slotApplicationDidExitFullScreen()));
    }
    // The cast gives null for a missing view as well as for one of another type. Each later use of
    // the view in this method is guarded for that.
    auto* view = qobject_cast<DisplayView*>(session.getDisplayView());
    const int id = session.getId();
    std::shared_ptr<InputSystemFacade> facade;
    if (view != nullptr) {
        try {
            // A failure here costs the session its input, not its activation: the facade stays
            // empty and no entry is made in m_inputFacades, which releaseInputFacade() accepts.
            facade = InputSystemFactory().createInputSystemFacade(view->getInputRouter(), view, id);
        } catch (const std::exception& exception) {
            LOG_ERROR("UIDirector::activateSession - no input system for session " << id << ": " << exception.what());
        }
    } else {
        LOG_ERROR("UIDirector::activateSession - session " << id << " has no display view");
    }
    const std::string number = std::to_string(id);
    // The two loss trackers have the same name for each session, while the other three carry the
    // id: session 3 gets BandwidthReceived3, BandwidthSent3 and FrameBufferUpdates3. The first two
    // entries are spelled as std::string because the braced list needs one element type, and the
    // concatenated names are already strings.
    for (const std::string& name :
         {std::string("NetworkLoss"), std::string("CorrectedLoss"), "BandwidthReceived" + number,
          "BandwidthSent" + number, "FrameBufferUpdates" + number}) {
        m_statisticsRoot
            ->createDataTracker(name, std::make_shared<Utilities::Math::SampleWindowMovingAverage>(kTrackerSamples),
                                nullptr)
            ->startTimer();
    }
    createPerSessionProperties(id);

    // The maps are filled before initSessionSignals() runs, since that method takes only the id
    // and looks up the session, window and view here. Views and facades are stored only when they
    // exist, so a lookup that finds no entry means there is none.
    m_sessions[id] = &session;
    m_displayViewWindows[id] = window;
    m_windowSessions[window] = id;
    if (view != nullptr) {
        m_viewWindows[view] = window;
        m_displayViews[id] = view;
    }
    if (facade) {
        m_inputFacades[id] = facade;
    }
    if (view != nullptr) {
        window->setDisplayViewWidget(view);
        view->show();
    }
    // The window stays hidden after activation, whatever setting the view did to it. The view was
    // shown on its own, so it needs no further show() once its window appears.
    window->hide();
    initSessionSignals(id);

    const QString colourText = globalText("ConnectionWarningColor");
    // Zero stands for no colour: the view is then left as it is. The property text is read just
    // for the log; the value applied is the member.
    if (m_connectionWarningColor != 0) {
        if (view != nullptr) {
            view->slotSetConnectionWarningColor(m_connectionWarningColor);
        }
        LOG_DEBUG("UIDirector::activateSession - ConnectionWarningColor set: " << colourText.toStdString());
    } else {
        LOG_DEBUG("UIDirector::activateSession - ConnectionWarningColor set to 0; input string: "
                  << colourText.toStdString());
    }
    session.setErrorTimeout(settingOr<int>("Network.Timeout.Error", 0));
    session.setWarnTimeout(settingOr<int>("Network.Timeout.Warning", 0));

    // The count is stored before the handlers are reapplied, so a handler that reads
    // Session.NumSessions sees the new number. With one session active, activating a second writes
    // 2 first and runs the handlers after.
    ++m_sessionCount;
    m_userProperties->set<int>("Session.NumSessions", m_sessionCount, Utilities::IProperty::CODE);
    m_handlers->reapply(HandlerOccasion::SessionActivated);

    // Start-up connection, skipped in directory mode. For id 2 the keys are
    // Session.2.IsConnectOnStartup and Session.2.Hostname. The host goes through the panel's combo
    // box and its connect slot, the way a typed name would, so without a panel nothing is dialled.
    // It comes this late because the session's signals, timeouts and handlers must be in place
    // before a connection can report anything.
    if (!Globals::directoryModeReceiver && settingOr<bool>("Session." + number + ".IsConnectOnStartup", false)) {
        const QString host = globalText("Session." + number + ".Hostname");
        LOG_INFO("UIDirector::activateSession - session " << id << " connects on start-up to " << host.toStdString());
        if (m_controlPanel) {
            m_controlPanel->inputComboBox->setCurrentText(host);
            m_controlPanel->slotConnectToSender();
        }
    }
    publishActiveDisplayViews(listActiveDisplayViews());
}

// Takes apart what activateSession() built, while the session object itself is still alive. The
// view and window pointers are read from the maps before their entries are erased, because the
// reverse maps are keyed by those pointers. An id with no view or window gives null, and the
// erasures then find nothing to remove.
void UIDirector::deactivateSession(IReceiverSession& session)
{
    const int id = session.getId();
    // The session's owner deletes it once this returns, perhaps while a connect walk dials it: the
    // walk lets it go first (its dial stopped, its sign-in waits ended), so that it is never called
    // again.
    m_credentials->sessionEnding(id);
    m_senderConnector->forget(session);
    Crestal::CrestalRegistry::instance()->remove(transportAdapterKey(id));
    const auto viewEntry = m_displayViews.find(id);
    DisplayView* view = viewEntry != m_displayViews.end() ? viewEntry->second : nullptr;
    // Released while the view is still listed, before the map entries that lead to it go.
    releaseInputFacade(id);
    m_viewWindows.erase(view);
    m_displayViews.erase(id);
    const auto windowEntry = m_displayViewWindows.find(id);
    IDisplayViewWindow* window = windowEntry != m_displayViewWindows.end() ? windowEntry->second : nullptr;
    m_windowSessions.erase(window);
    m_displayViewWindows.erase(id);
    m_audioSessions.erase(id);
    m_micSessions.erase(id);
    m_clipboardSessions.erase(id);
    m_sessions.erase(id);
    // Keeps the focus pointer from outliving the window that is deleted further down.
    if (m_focusedWindow == window) {
        m_focusedWindow = nullptr;
    }
    const std::string number = std::to_string(id);
    // Only the numbered trackers go. NetworkLoss and CorrectedLoss are not tied to an id and may
    // still be in use by other sessions.
    for (const std::string& name :
         {"BandwidthReceived" + number, "BandwidthSent" + number, "FrameBufferUpdates" + number}) {
        m_statisticsRoot->deleteDataTracker(name);
    }
    if (window != nullptr) {
        // The window is a widget of the UI thread: it is deleted there.
        QObject::disconnect(&session, nullptr, window, nullptr);
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            emit signalDeleteDisplayViewWindow(window);
        } else {
            deleteDisplayViewWindow(window);
        }
    }
    // Removes every connection from the session to the director at once, both those made in
    // activateSession() and those from initSessionSignals(), so a later signal from the session no
    // longer arrives here.
    QObject::disconnect(&session, nullptr, this, nullptr);
    --m_sessionCount;
    m_userProperties->set<int>("Session.NumSessions", m_sessionCount, Utilities::IProperty::CODE);
    m_handlers->reapply(HandlerOccasion::SessionDeactivated);
    // The view's entry is already erased, so the input adapter receives a list without it and
    // stops being given a view whose session is ending.
    publishActiveDisplayViews(listActiveDisplayViews());
}

// Does nothing for an id without a facade, so it can be called for a session whose input system
// failed or was already released.
void UIDirector::releaseInputFacade(int id)
{
    const auto entry = m_inputFacades.find(id);
    if (entry == m_inputFacades.end()) {
        return;
    }
    // The facade and its router operator hold each other; the director's release ends that.
    if (entry->second) {
        entry->second->setInputRouterOperator(nullptr);
    }
    m_inputFacades.erase(entry);
}

// The pointers are borrowed and non-null, since activateSession() stores a view only when there is
// one. The list is a snapshot: it has to be built again after the map changes.
std::vector<DisplayView*> UIDirector::listActiveDisplayViews() const
{
    std::vector<DisplayView*> views;
    views.reserve(m_displayViews.size());
    for (const auto& entry : m_displayViews) {
        views.push_back(entry.second);
    }
    return views;
}

// Connects one session to the director, its view and its window. It relies on activateSession()
// having filled the maps for this id. Calling it twice for the same session would double the
// connections, and each slot would then run twice per signal.
void UIDirector::initSessionSignals(int id)
{
    IReceiverSession* session = m_sessions[id];
    IDisplayViewWindow* window = m_displayViewWindows[id];
    DisplayView* view = m_displayViews.count(id) != 0 ? m_displayViews[id] : nullptr;
    if (session == nullptr) {
        return;
    }
    // Direct connections run the slot inside the emit, on the emitting thread. The sign-in signals
    // depend on it: their bool and string references are answers the session reads when the emit
    // returns, which a queued call could not deliver. Slots reached this way must therefore cope
    // with the thread the session emits from.
    const auto direct = Qt::DirectConnection;
    using S = IReceiverSession;
    connect(session, &S::signalConnectionError, this, &UIDirector::slotConnectionError, direct);
    connect(session, &S::signalReconnectError, this, &UIDirector::slotReconnectError, direct);
    connect(session, &S::signalDisconnectBySender, this, &UIDirector::slotDisconnectBySender, direct);
    connect(session, &S::signalReconnect, this, &UIDirector::slotReconnect, direct);
    // Two slots listen to the same signal, and Qt calls them in the order of connection:
    // slotDisconnecting first, then slotSessionDisconnecting.
    connect(session, &S::signalDisconnecting, this, &UIDirector::slotDisconnecting, direct);
    connect(session, &S::signalDisconnecting, this, &UIDirector::slotSessionDisconnecting, direct);
    connect(session, &S::signalDisconnected, this, &UIDirector::slotDisconnected, direct);
    connect(session, &S::signalConnected, this, &UIDirector::slotConnected, direct);
    connect(session, &S::signalReconnected, this, &UIDirector::slotReconnected, direct);
    connect(session, &S::signalGetPamResponse, this, &UIDirector::slotGetPamResponse, direct);
    // Both the signal and the slot have two overloads, so qOverload picks the pair by argument
    // list: this one passes just the flag, the next also the two strings to be filled in.
    connect(session, qOverload<S&, bool&>(&S::signalGetUsernamePassword), this,
            qOverload<S&, bool&>(&UIDirector::slotGetUsernamePassword), direct);
    connect(session, qOverload<S&, bool&, std::string&, std::string&>(&S::signalGetUsernamePassword), this,
            qOverload<S&, bool&, std::string&, std::string&>(&UIDirector::slotGetUsernamePassword), direct);
    connect(session, &S::signalGetNewPassword, this, &UIDirector::slotGetNewPassword, direct);
    connect(session, &S::signalPasswordChangeRequired, this, &UIDirector::slotPasswordChangeRequired, direct);
    connect(session, &S::signalPasswordChangeFailure, this, &UIDirector::slotPasswordChangeFailure, direct);
    connect(session, &S::signalOldPasswordInvalid, this, &UIDirector::slotOldPasswordInvalid, direct);
    connect(session, &S::signalNewPasswordTooShort, this, &UIDirector::slotNewPasswordTooShort, direct);
    connect(session, &S::signalCertificateVerificationFailed, this, &UIDirector::slotCertificateVerificationFailed,
            direct);
    initFailureSignals(*session);
    // The view's overlay first: the person sees the connection's state before the input system
    // is told of it.
    if (view != nullptr) {
        // The view is the context object of the lambda, so Qt drops the connection when the view
        // is destroyed and the captured pointer is not used after that. The session is taken from
        // the view instead of from the signal's argument.
        connect(
            session, &S::signalConnectionOk, view, [view](S&) { view->slotConnectionOk(*view->getReceiverSession()); },
            direct);
        connect(
            session, &S::signalConnectionWarning, view,
            [view](S&) { view->slotConnectionWarning(*view->getReceiverSession()); }, direct);
    }
    // The session's input is accepted only once its connection is judged ok (and ignored while
    // it is in doubt): without these, keys would never reach the sender.
    connect(session, &S::signalConnectionOk, this, &UIDirector::slotConnectionOk, direct);
    connect(session, &S::signalConnectionWarning, this, &UIDirector::slotConnectionWarning, direct);
    if (window != nullptr) {
        try {
            // A model without a resolution state is tolerated: the window then gets no size
            // changes, but the remaining connections are still made, which is why the try block
            // covers this lookup alone.
            if (const auto model = session->getDisplayModel()) {
                auto& resolution = model->getComponent<IResolutionState>();
                // Connected by name, so the match is checked at run time: a renamed signal or slot
                // still compiles and shows up only as a Qt warning.
                connect(&resolution, SIGNAL(signalResolutionModified(int, int)), window,
                        SLOT(slotResolutionModified(int, int)), direct);
            }
        } catch (const std::exception& exception) {
            LOG_WARN("UIDirector::initSessionSignals - session " << id
                                                                 << " has no resolution state: " << exception.what());
        }
        connect(window, SIGNAL(signalCycleSessionWindows()), this, SLOT(slotCycleSessionWindows()), direct);
    }
    if (view != nullptr) {
        // Focus is reported by the view, not the window, so a session without a view does not
        // report it here.
        connect(view, &DisplayView::signalFocusIn, this, &UIDirector::slotFocusIn, direct);
    }
}

} // namespace Receiver
