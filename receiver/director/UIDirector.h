#pragma once

#include "receiver/director/contract/IUiDirector.h"

#include "core/LegacyProtocol/LegacyProtocolTypes.h"
#include "receiver/connection/EmbeddedUtilities.h"
#include "receiver/connection/contract/DisplayRefusal.h"
#include "receiver/security/CertificateChain.h"

#include "mediaStream/receive/IDisplayMessage.h"
#include "receiver/shell/Messages.h"
#include "receiver/ui/handlers/UIDirectorHandler.h"
#include "receiver/windows/contract/WindowMode.h"
#include "utilities/CMutex/ActiveObj.h"
#include "utilities/CMutex/CSignal.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class QCloseEvent;
class QPixmap;
class QSplashScreen;
class QTimer;
class TavixMainWindow;
class TavixMessageBox;

namespace Security {
class CertificatePrompt;
class IUIPrompt;
} // namespace Security

namespace Utilities {
class INativeNotifications;
class IVessaUdpStatisticsProvider;
class QProperty;
class Statistics;
} // namespace Utilities

class ZqStatusHandler;

namespace Receiver {

class AboutDialogManager;
class CredentialBroker;
class SetupModeKeys;
class DisplayView;
class IDisplayViewWindow;
class IMenuBar;
class InputSystemFacade;
class IReceiverSession;
class SenderConnector;
class SettingHandlers;
class UserProperties;
class ZqMainUI;
class AudioSession;
class ClipboardSession;
class MicSession;
class IDisplayViewWindowDirector;
class IDisplayViewWindowPanel;

// The UI director: the one object on the UI thread between the receiver sessions and everything
// the user sees. It owns the framed main window with the control panel, the About dialog, the
// splash screen, the 56 setting handlers (receiver/ui/handlers SettingHandlers), the statistics
// timer and the per-session bookkeeping, and is registered as "UIDirector", where the shell, the
// input system, the extension host and the media-stream notification sink find it.
//
// Life: create() builds it (main window, control panel, sessions, statistics timer) and registers
// it; activate() binds every setting to its handler and fills the handlers once from the settings;
// deactivate() removes every binding again. The destructor deletes the sessions, their windows, the
// handlers, the main window (and with it the control panel) and the About dialog.
//
// It delegates three responsibilities to classes of their own: the credentials a connect asks for
// (CredentialBroker: saved passwords, the login and change-password forms, PAM prompts), the
// setup-mode command keys (SetupModeKeys) and the sender connects (SenderConnector). Its handler
// getters are listed once (TELVANE_DIRECTOR_HANDLER_GETTERS) and found by name in the handler table.
//
// UI thread for everything, except show() (any thread; off the UI thread it only logs and posts),
// the error-dialog switch and the credential and session-event slots (see each).
class UIDirector : public QObject,
                   public IUiDirector,
                   public Utilities::ActiveObj,
                   public MediaStream::IDisplayMessage {
    Q_OBJECT
public:
    UIDirector(int sessionCount, QObject* parent, IReceiverApplication* application, bool splashScreen,
               std::shared_ptr<Security::CertificateStore> store);
    ~UIDirector() override;
    UIDirector(const UIDirector&) = delete;
    UIDirector& operator=(const UIDirector&) = delete;

    // Builds the director and registers it; when a director is already registered the new one is
    // deleted and the registered one returned. parent must be null: the registry owns the director.
    static std::shared_ptr<UIDirector> create(int sessionCount, QObject* parent, IReceiverApplication* application,
                                              bool splashScreen, std::shared_ptr<Security::CertificateStore> store);
    // The program's factory: create() with no parent.
    static IUiDirector::Factory factory();

    // The session-created signal: the id of each new session, once it is activated.
    OrvUtils::CSignal<int> signalSessionCreated;

    // IUiDirector.
    void showMainUI() override;
    void activate() override { Utilities::ActiveObj::activate(); }
    void deactivate() override { Utilities::ActiveObj::deactivate(); }
    void disconnectAll() override;
    bool refreshDirectoryModeHostNames() override;
    void connectAll() override;
    void connectAllFromControlPanel() override;
    int countAllSessions() const override { return m_sessionCount; }
    void stopReceiver() override;
    void hideSettingsWindow() override;
    void showErrorDialogs() override;
    void hideErrorDialogs() override;
    void slotQuasiKey(int keyCode) override;
    void slotQuasiMode(bool on) override;
    void handleVirtualMouseActivated(bool on) override;
    void showToolbar() override;
    void hideToolbar() override;
    ControlForm* getControlPanel() override;
    QString getSenderHostName(int index) override;
    int sessionIdAt(int position) const override;
    bool isConnected(DisplayView* view) override;

    // Setup mode for every connected session at once, and its command keys (native virtual key
    // codes; their table is SetupModeKeys). The digit keys 1 to 9 bring the windows of the
    // sessions at the window picker's places 1 to 9 to the front.
    void enableQuasiMode(bool on) override;
    bool isQuasiMode() const { return m_quasiMode; }
    static bool isNumericKey(int keyCode);
    // The picker's place a digit key names (0 for the digit 1), -1 for none.
    static int numericKeySessionId(int keyCode);
    void handleNumericQuasiKey(int keyCode);
    static void focusWindow(QWidget* window);
    void setInputFacade(int sessionId, std::shared_ptr<InputSystemFacade> facade);
    IMenuBar* menuBar() const { return m_menuBar; }

    // Makes a session with its display model and view, activates it, announces it (the
    // session-created signal, under its lock) and returns it; the director owns it.
    IReceiverSession* createSession() override;
    // Gives a session its hidden display window, input system, statistics trackers and
    // per-session settings, and wires its signals; connects it when it is to connect on start-up.
    virtual void activateSession(IReceiverSession& session);
    // Undoes the activation (the session itself stays). The window is deleted at once on the UI
    // thread, else handed to it.
    void deactivateSession(IReceiverSession& session) override;
    // The display views of the activated sessions, in session id order.
    std::vector<DisplayView*> listActiveDisplayViews() const;
    // The control panel shown or hidden on the UI thread; any thread.
    void showControlPanel() override;
    void hideControlPanel() override;
    // Auto-hide of the menu bar and Dock, by the active display window's mode.
    void updateAutoHide(bool enable);
    // Whether any session runs over the accelerated UDP transport.
    bool isVessaUdpActive() const;
    // The largest network loss seen (hundredths of a percent).
    unsigned peakNetworkLoss() const { return m_peakNetworkLoss; }
    double totalBandwidth() const { return m_totalBandwidth; }
    int totalFrameRate() const { return m_totalFrameRate; }
    bool micControlsEnabled() const { return m_micControlsEnabled; }
    // The statistics texts of the display window: bandwidth in Mbit/s as " 12 Mbit/s",
    // " 3.5 Mbit/s" or " 850 kbit/s"; a frame rate as "24 fps".
    static QString bandwidthText(double megabits);
    static QString frameRateText(int framesPerSecond);
    // The bandwidth of a tick: bytes over seconds, 0 for no time.
    static double megabitsPerSecond(double bytes, double seconds);
    // Image updates over seconds, truncated; 0 for no time.
    static int framesPerSecond(double updates, double seconds);
    // The largest update rate ("UPS") of the decode stages of a connection's statistics
    // (Pipeline:**:Decode); each one read is cleared. 0 when there is none.
    static double decodeUpdateRate(Utilities::Statistics& stats);
    // Sessions connected (connecting) at the moment: every session in embedded or directory mode,
    // else only the first one (lowest id) counts.
    int countActiveSessions() override;
    virtual int countConnectingSessions();
    // True when any session is connected.
    bool isConnected() override;
    // The session, or window, of an id; Utilities::Exception when there is none.
    IReceiverSession* getSession(int id) const;
    IDisplayViewWindow* getDisplayViewWindow(int id) const;
    // Every session in id order.
    std::vector<IReceiverSession*> getSessions() const override;
    // The setting handlers' tables and windows (UIDirectorHandlerTargets.cpp).
    std::vector<IDisplayViewWindow*> getDisplayViewWindows() const override;
    std::vector<DisplayView*> getActiveDisplayViews() const override;
    std::vector<SpecialKeySequenceControl*> getInputSystems() const override;
    IDisplayViewWindow* getFocusedDisplayViewWindow() const override { return m_focusedWindow; }
    IDisplayViewWindow* getActiveDisplayWindow() override;
    int getSessionIdOf(IDisplayViewWindow* window) const override;
    void raiseUserError(int id) override;
    // Host texts: the i-th text goes to the i-th session in id order; sessions beyond the list keep
    // theirs. sessionHostname is "Invalid session" for an id without session.
    void setHostnames(const std::vector<std::string>& hosts);
    QString sessionHostname(int id) override;
    // The platform directory's file, and its chooser.
    QString directoryFile() override;
    void chooseDirectoryFile() override;
    // Whether a stored host text (host, host:port or [v6]:port) names the host: the host parts are
    // equal, so "host10" does not name "host1".
    static bool isSameHost(const QString& stored, const QString& host);
    // The session of the id is connected and its host text names the host.
    bool isConnectedTo(int id, const QString& host) const;
    // Connecting: a list of (session, host text) goes to the sender connector, which asks
    // slotConnectToSender for each session on the UI thread. connectToSender(host) takes the first
    // session; connectAll lists every session with its host text (embedded or directory mode only).
    void connectToSender(const std::string& host) override;
    void connectToSender(IReceiverSession& session, const std::string& host) override;
    SenderConnector& senderConnector() const { return *m_senderConnector; }
    // The display window that has keyboard focus, else the one of the highest session id; null when
    // there is none.
    QWidget* getActiveDisplayViewWindow();
    // The display window the session menus and their commands act on: the active window when it
    // is a display window, else the one that had the focus last while its session runs (the menu
    // bar may sit in the main window, which opening a menu makes active); null when there is none.
    IDisplayViewWindow* menuDisplayWindow() const;
    // Disconnects, or sends Ctrl-Alt-Del to, the session of a window; nothing for null.
    virtual void disconnect(IDisplayViewWindow* window);
    virtual void sendCtrlAltDel(IDisplayViewWindow* window);
    // Registers the settings that exist once per session (caption, clipboard switch, connect on
    // start-up, host, user name, password and its format), each only when its key is not there yet.
    void createPerSessionProperties(int sessionId);

    // Messages to the user: logs the message and hands it to the error boxes over the control panel
    // (nothing is shown while error dialogs are off). Any thread.
    virtual void show(Messages::Id::Value id, const std::string& text);
    // The media-stream notification sink's face of the same; any thread, never waits for the box.
    // closed runs once the user has answered the box (on the UI thread), or at once when none is
    // shown.
    void show(int reason, const std::string& text, std::function<void()> closed) override;
    // The text form of a message id ("MORVEL_GRAPH_INTERNAL_FAILURE"), or its number when it has none.
    static std::string messageIdText(Messages::Id::Value id);

    // Fills every handler once from the current settings, in the order the option pages depend on,
    // with each handler's guard up so that no control writes its value back.
    virtual void initControlPanelProperties();
    virtual void initHotkeysTabProperties();
    virtual void initClipboardTabProperties();
    virtual void initLoggingTabProperties();
    virtual void initStatsTabProperties();

    // The colour of the connection-warning overlay (0xAARRGGBB, 0 for none).
    unsigned connectionWarningColor() const { return m_connectionWarningColor; }
    // Reads a connection-warning colour text: hexadecimal digits with an optional "0x", read up to the
    // first other character. colour is what the reading gave (0 for an empty text or one that does
    // not begin with a hexadecimal digit); false when nothing could be read from a non-empty text.
    static bool parseConnectionWarningColor(const std::string& text, unsigned& colour);
    // The question asked before the control panel closes while activeSessions (at least 1) are active.
    static QString closeConfirmationText(int activeSessions);

    // The setting handlers, as the director made them.
    SettingHandlers& settingHandlers() const { return *m_handlers; }
    // The handler getters, one per handler that others connect to, listed once as (Qt face, getter);
    // each returns the handler whose row in the handler table (HandlerRow.cpp) has that getter.
#define TELVANE_DIRECTOR_HANDLER_GETTERS(X)                                                                            \
    X(String, getSenderVerificationPolicyHandler)                                                                      \
    X(Bool, getIsAlwaysPromptCredentialsEnabledHandler)                                                                \
    X(Bool, getIsGlobalImageUpdateEnabledHandler)                                                                      \
    X(Bool, getIsReduceBandwidthHandler)                                                                               \
    X(Bool, getIsTavixSwiftlaneEnabledHandler)                                                                         \
    X(Bool, getIsMatchReceiverResolutionEnabledHandler)                                                                \
    X(Bool, getIsDisplayPropertiesEnabledHandler)                                                                      \
    X(Bool, getAutoHideMenuAndDockHandler)                                                                             \
    X(Bool, getExperienceIsMutableHandler)                                                                             \
    X(String, getExperienceModeHandler)                                                                                \
    X(Int, getExperienceMinImageQualityHandler)                                                                        \
    X(Int, getExperienceMinUpdateRateHandler)                                                                          \
    X(Bool, getMicIsMutableHandler)                                                                                    \
    X(Bool, getMicIsEnabledHandler)                                                                                    \
    X(Bool, getAudioIsMutableHandler)                                                                                  \
    X(Bool, getAudioIsEnabledHandler)                                                                                  \
    X(Bool, getAudioIsInStereoHandler)                                                                                 \
    X(Bool, getAudioIsFollowsFocusEnabledHandler)                                                                      \
    X(Int, getAudioQualityHandler)                                                                                     \
    X(Bool, getUsbIsEnabledHandler)                                                                                    \
    X(Int, getUsbActiveSessionHandler)                                                                                 \
    X(Bool, getNetworkTimeoutIsMutableHandler)                                                                         \
    X(Int, getNetworkTimeoutErrorHandler)                                                                              \
    X(Int, getNetworkTimeoutWarningHandler)                                                                            \
    X(Int, getNetworkTimeoutDialogHandler)                                                                             \
    X(String, getNetworkProxyAddressHandler)                                                                           \
    X(String, getNetworkProxyPortHandler)                                                                              \
    X(Bool, getNetworkProxyEnabledHandler)                                                                             \
    X(Bool, getHotkeysIsMutableHandler)                                                                                \
    X(Bool, getHotkeysIsKeyRepeatEnabledHandler)                                                                       \
    X(Bool, getHotkeysIsSendFirstKeyInSequenceEnabledHandler)                                                          \
    X(Bool, getHotkeysIsSendCtrlAltEndAsCtrlAltDeleteEnabledHandler)                                                   \
    X(String, getHotkeysSetupModeSequenceHandler)                                                                      \
    X(Bool, getClipboardIsMutableHandler)                                                                              \
    X(Bool, getClipboardIsEnabledHandler)                                                                              \
    X(String, getClipboardFilterStringHandler)                                                                         \
    X(Bool, getLogIsFileLoggerEnabledHandler)                                                                          \
    X(String, getLogFilenameHandler)                                                                                   \
    X(Int, getLogMaxFileSizeHandler)                                                                                   \
    X(String, getLogLevelHandler)                                                                                      \
    X(Bool, getStatsIsMutableHandler)                                                                                  \
    X(Bool, getStatsIsColorizerEnabledHandler)                                                                         \
    X(Bool, getScalingHandler)                                                                                         \
    X(WindowMode, getWindowModeHandler)                                                                                \
    X(Bool, getSnapHandler)                                                                                            \
    X(Bool, getImageCodecIsMutableHandler)                                                                             \
    X(Int, getImageCodecQualityHandler)                                                                                \
    X(Bool, getImageCodecIsBoostEnabledHandler)                                                                        \
    X(String, getAuthenticatorIdHandler)
#define TELVANE_DECLARE_HANDLER_GETTER(Face, getter) UIDirectorHandler##Face* getter() const;
    TELVANE_DIRECTOR_HANDLER_GETTERS(TELVANE_DECLARE_HANDLER_GETTER)
#undef TELVANE_DECLARE_HANDLER_GETTER
    // Credentials. The sources, in order: the session's saved settings (connect on start-up, first
    // attempt only), an automation controller that answers instead of dialogs, the user. Run on the
    // asking thread (a connect thread), which waits; the user's dialog is shown on the UI thread.
    // Each delegates to the director's CredentialBroker.
    // True when the session connects on start-up and this is its first attempt.
    bool isAutoLaunchEnabled(IReceiverSession& session);
    // The saved user name, password and format of a session. Saved passwords are read in every
    // format ("Clear", "XOR", "Encrypted"); one found in the clear or scrambled is written back
    // sealed ("Encrypted", the user's own key). ok is set only when a password was found and
    // decoded: a password that cannot be decoded leaves ok as it was, so the user is asked.
    static void getCredentialsFromProperties(int sessionId, std::string& user, std::string& password, bool& ok);
    // Decodes a saved hexadecimal text with the decoder of method; throws Utilities::Exception.
    static void getDecryptedPassword(const std::wstring& method, const std::string& stored, std::string& password);
    // Asks the user in the login dialog; ok false when cancelled or abandoned. The broker asks the
    // user through this, so a subclass may answer in place of the dialog.
    virtual void getCredentialsFromUser(IReceiverSession& session, std::string& user, std::string& password, bool& ok);
    // The certificate store's question (any thread but the UI thread): the verification policy and
    // the dialog decide; (accept, save).
    virtual std::pair<bool, bool> promptForCertificate(const Security::CertificateChain& chain);
    // The store's prompt object made by the constructor.
    std::shared_ptr<Security::IUIPrompt> certificatePrompt() const
    {
        return m_uiCertificatePrompt;
    }

    // The failure slots: name, slot, status text and error id (0: no box).
    struct FailureSlot {
        const char* name;
        void (UIDirector::*slot)(IReceiverSession&);
        void (ZqStatusHandler::*status)();
        unsigned errorId;
    };
    static const std::vector<FailureSlot>& failureSlots();
    // The status texts' maker; its one receiver is the control panel.
    ZqStatusHandler& statusHandler() const
    {
        return *m_statusHandler;
    }

    // The windows made here; null once a window is gone.
    TavixMainWindow* mainWindow() const;
    ZqMainUI* controlPanel() const;
    AboutDialogManager* aboutDialog() const;
    QSplashScreen* splashScreen() const
    {
        return m_splashScreen;
    }

signals:
    void signalSessionDisconnected(int sessionId);
    void signalDeleteDisplayViewWindow(IDisplayViewWindow* window);
    void signalSetupModeStateChanged(bool on);
    // Returns the control panel to its launcher (Home) when emitted. Hiding the settings window
    // does not emit it: a session's end leaves the panel on the page the person chose.
    void hideOptionWindow();

public slots:
    // The connector's question for one session: ok false when the session cannot be connected now.
    void slotConnectToSender(IReceiverSession* session, bool& ok);
    // The session's credential questions; connected directly, so they run on the asking thread.
    void slotGetUsernamePassword(IReceiverSession& session, bool& ok);
    void slotGetUsernamePassword(IReceiverSession& session, bool& ok, std::string& user, std::string& password);
    void slotGetPamResponse(IReceiverSession& session, const LegacyProtocol::PamMessage& message,
                            std::string& response);
    void slotGetNewPassword(IReceiverSession& session, std::string title, bool& ok, std::string& user,
                            std::string& oldPassword, std::string& newPassword);
    void slotPasswordChangeRequired(IReceiverSession& session);
    void slotPasswordChangeFailure(IReceiverSession& session);
    void slotOldPasswordInvalid(IReceiverSession& session);
    void slotNewPasswordTooShort(IReceiverSession& session);
    // A connection refused for its certificate: error 39 when the store found significant errors for
    // the host or the policy is "Deny" (otherwise the user has already decided in the prompt).
    void slotCertificateVerificationFailed(IReceiverSession& session);
    // Connect failures reported by a session: the control panel back to idle (through the UI
    // thread when called on a connect thread), the failure's status text, then its error box,
    // waited for (none for a cancelled authentication). Any thread.
    void slotNotAuthenticatedException(IReceiverSession& session);
    void slotUserNotAllowed(IReceiverSession& session);
    void slotVantorConsoleEnabledException(IReceiverSession& session);
    void slotNotAuthorizedException(IReceiverSession& session);
    void slotExpiredCredentials(IReceiverSession& session);
    void slotAuthenticationCancelled(IReceiverSession& session);
    void slotConnectTimeout(IReceiverSession& session);
    void slotSwiftlaneSwitchTimeout(IReceiverSession& session);
    void slotDnsLookupFailed(IReceiverSession& session);
    void slotUnableToConnect(IReceiverSession& session);
    // A connect the receiver refused (a desktop past the size limit): as slotUnableToConnect, but
    // the box says what was refused (reason: the size and the limit) in place of the advice to
    // check the address. UI thread.
    void slotConnectRefused(IReceiverSession& session, const QString& reason);
    // A display of a connected session that its connection's budget refused: the status line
    // names it, and a box that is neither modal nor takes the keyboard from the window the person
    // works in says what was refused and why, with the figures; the connection and the other
    // displays go on. The box comes once a session: later refusals reach the status line only,
    // so a sender cannot bring boxes up at will. UI thread.
    void slotDisplayRefused(IReceiverSession& session, const DisplayRefusal& refusal);
    // The text of that box.
    static QString displayRefusalText(const DisplayRefusal& refusal);
    // Also the slot of a codec-type mismatch.
    void slotConnectionTypeMismatch(IReceiverSession& session);
    // Status texts of work in progress; any thread.
    void slotAuthenticating(IReceiverSession& session);
    void slotAuthorizing(IReceiverSession& session);
    // The session's connection warning and its recovery, for the session's input system; from the
    // connection-status thread they are handed to the UI thread. A session without input system
    // (released already) is left alone.
    void slotConnectionWarning(IReceiverSession& session);
    void slotConnectionOk(IReceiverSession& session);
    // A session is disconnecting: its open credential questions are abandoned. Any thread.
    void slotSessionDisconnecting(IReceiverSession& session);
    void destroySplashScreen();
    void displaySplashScreen(const QPixmap& pixmap);
    virtual void slotUpdateStats();
    // Session events (connected directly: each runs on the emitting thread, and what touches
    // widgets or the session tables is posted to the UI thread).
    virtual void slotConnected(IReceiverSession& session);
    void slotReconnected(IReceiverSession& session);
    void slotDisconnectBySender(IReceiverSession& session);
    void slotReconnect(IReceiverSession& session, const std::string& cookie);
    void slotDisconnecting(IReceiverSession& session);
    void slotDisconnected(IReceiverSession& session);
    void slotConnectionError(IReceiverSession& session);
    void slotReconnectError(IReceiverSession& session);
    void slotCodecChanged(IReceiverSession& session);
    void slotExperienceModeNotSupported(IReceiverSession& session);
    // Focus and window selection (UI thread).
    void slotFocusIn(DisplayView* view);
    void slotApplicationStateChanged(Qt::ApplicationState state);
    void slotCycleSessionWindows();
    void slotSelectWindow(DisplayView* view);
    void onGestureMappingUpdated() {}
    void slotShowSettings();
    void slotChangeWindowMode(WindowMode mode);
    virtual void slotConnectionWarningColorProp(const Utilities::QProperty& property);

protected:
    // Takes a session into the session map under its id; the director deletes it.
    void adoptSession(IReceiverSession* session);
    void doActivate() override;
    void doDeactivate() override;
    void doRemoveCircularDependencies() override {}
    void customEvent(QEvent* event) override;
    // The two steps of a statistics tick.
    void calcStats();
    void calcVessaUdpStats();
    // Mutes the focused session's audio and enables the given one's when active (audio follows
    // focus).
    void setAudioFocus(int sessionId, const IReceiverSession* session, bool active);
    // The session's input system hears of the disconnect.
    void disconnectInputSystemFacade(IReceiverSession& session);
    // The channel steps of a connect or reconnect; none lets an exception out.
    void createAudioSession(IReceiverSession& session);
    void createMicSession(IReceiverSession& session);
    void createKeybdMouseSession(IReceiverSession& session);
    void createPenSession(IReceiverSession& session);
    void createSmartcardSession(IReceiverSession& session);
    void createUsbSession(IReceiverSession& session);
    void createClipboardSession(IReceiverSession& session);

private slots:
    void slotDisableGlobalUsernamePassword();
    void slotClosed(QCloseEvent* event);
    void acceptClose();
    void rejectClose();
    void deleteDisplayViewWindow(IDisplayViewWindow* window);
    void slotShowAboutWindow();
    void slotSendCtrlAltDel();
    void slotDisconnect();
    void slotOpenPerformanceSettings();
    void slotOpenHelp();
    void slotOpenFeedback();

private:
    void initUI();
    // The menu bar's signals, the application's state, and on X11 the bar's place in the main window.
    void connectMenuBar();
    void initSessions(int sessionCount);
    void initStats();
    void initSessionSignals(int id);
    // The session's connect failures and progress texts to their slots (UIDirectorFailures.cpp).
    void initFailureSignals(IReceiverSession& session);
    void releaseInputFacade(int id);
    // What a connect and a reconnect share: channels and the input transport. The channels are
    // made one after another, each device with the sender on the session's channel thread and
    // then its step here; then runs on the UI thread once the last has been made, unless the
    // session ended meanwhile.
    void attachChannels(IReceiverSession& session, std::function<void()> then);
    // The channel steps from step on, then the input transport, then then.
    void openChannels(IReceiverSession& session, std::size_t step, std::function<void()> then);
    void connectInputTransport(IReceiverSession& session);
    // The session's display view takes its pictures from now on (before the channels are made).
    void connectViewModel(IReceiverSession& session);
    // What follows the channels on a connect and on a reconnect.
    void finishConnected(IReceiverSession& session);
    void finishReconnected(IReceiverSession& session);
    // Whether the settings let the channel be made.
    bool wantsAudioSession(IReceiverSession& session);
    bool wantsMicSession(IReceiverSession& session);
    bool wantsSmartcardSession(IReceiverSession& session);
    bool wantsUsbSession(IReceiverSession& session);
    bool wantsClipboardSession(IReceiverSession& session);
    // The UI-thread halves of the posted session events.
    void handleSessionEvent(QEvent* event);
    void handleDisconnected(int id, const QString& host);
    // The control panel's buttons and locks for the sessions connected now (after a connect or
    // reconnect) and the microphone box.
    void showSessionsOnPanel();
    void setMicControlsEnabled(bool enabled);
    void dispatchFor(int id, const char* missing, EmbeddedDisconnectReason reason, int error);
    // The control panel's close steps and the shutdown, then the event is accepted.
    void closeAndStop();
    template <typename Face> Face* handlerNamed(const char* getter) const;
    void applySteps(std::initializer_list<std::pair<int, bool>> steps);
    // The connect step of one session, on the UI thread while the connector waits; throws
    // Utilities::Exception when the session is still connecting.
    void connectToSender(IReceiverSession& session);
    static void dispatchDisconnect(IReceiverSession& session);
    // The session's display window takes its caption setting ("Session.#.RemoteDisplayWindow.Caption")
    // as its title while it connects.
    void showWindowCaption(int id);
    void resetControlPanelAfterFailure();
    void reportFailure(const char* name);
    void forwardConnectionState(int sessionId, void (InputSystemFacade::*call)());
    // Brings the session's window to the front when the session is connected.
    void focusConnectedSession(int id);

    QPointer<AboutDialogManager> m_aboutDialog;
    Utilities::INativeNotifications* m_nativeNotifications = nullptr;
    IReceiverApplication* m_application;
    QPointer<TavixMainWindow> m_mainWindow;
    QPointer<ZqMainUI> m_controlPanel;
    std::map<int, IDisplayViewWindow*> m_displayViewWindows;
    std::map<IDisplayViewWindow*, int> m_windowSessions;
    std::map<DisplayView*, IDisplayViewWindow*> m_viewWindows;
    std::map<int, DisplayView*> m_displayViews;
    std::map<int, IReceiverSession*> m_sessions;
    // The sessions whose notice of a refused display was shown (slotDisplayRefused).
    std::set<int> m_refusalNoticeShown;
    std::map<int, QString> m_hostnames;
    std::map<int, std::shared_ptr<InputSystemFacade>> m_inputFacades;
    std::map<int, AudioSession*> m_audioSessions;
    std::map<int, MicSession*> m_micSessions;
    std::map<int, ClipboardSession*> m_clipboardSessions;
    // What the display windows ask of the director.
    std::unique_ptr<IDisplayViewWindowDirector> m_windowSide;
    // What they ask of the control panel (the disconnect question, setup mode).
    std::unique_ptr<IDisplayViewWindowPanel> m_panelSide;
    QPointer<QWidget> m_windowPicker;
    unsigned m_peakNetworkLoss = 0;
    // What the last tick measured over all sessions, and whether the microphone controls apply
    // (false once a connected session could not open its microphone).
    double m_totalBandwidth = 0;
    int m_totalFrameRate = 0;
    bool m_micControlsEnabled = true;
    IMenuBar* m_menuBar = nullptr;
    UserProperties* m_userProperties = nullptr;
    QSplashScreen* m_splashScreen = nullptr;
    int m_sessionCount = 0;
    QElapsedTimer m_statsClock;
    QTimer* m_statsTimer = nullptr;
    QTimer* m_globalCredentialsTimer = nullptr;
    // The saved passwords, the prompts and the PAM answers (CredentialBroker.h).
    std::unique_ptr<CredentialBroker> m_credentials;
    bool m_quasiMode = false;
    IDisplayViewWindow* m_focusedWindow = nullptr;
    unsigned m_connectionWarningColor = 0;
    std::unique_ptr<Security::CertificatePrompt> m_certificatePromptDialog;
    std::shared_ptr<Security::IUIPrompt> m_uiCertificatePrompt;
    QCloseEvent* m_pendingCloseEvent = nullptr;
    std::mutex m_splashLock;
    std::unique_ptr<SettingHandlers> m_handlers;
    std::unique_ptr<ZqStatusHandler> m_statusHandler;
    std::shared_ptr<Utilities::Statistics> m_statisticsRoot;
    std::shared_ptr<Security::CertificateStore> m_certificateStore;
    std::shared_ptr<Utilities::IVessaUdpStatisticsProvider> m_transportStatistics;
    // The setup-mode keys (SetupModeKeys.h) and their actions on the director's windows.
    class SetupModeActions;
    std::unique_ptr<SetupModeActions> m_setupModeActions;
    std::unique_ptr<SetupModeKeys> m_setupModeKeys;
    // The director's own bindings of activation (the handlers keep theirs).
    std::vector<QMetaObject::Connection> m_bindings;
    // Stopped first on destruction: its walks use the sessions.
    std::shared_ptr<SenderConnector> m_senderConnector;
};

} // namespace Receiver
