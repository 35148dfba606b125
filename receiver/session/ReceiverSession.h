#pragma once

#include "core/LegacyProtocol/Session/ReceiverSessionIce.h"
#include "receiver/channels/IDeviceFactoryHolder.h"
#include "receiver/channels/KeybdMouseSession.h"
#include "receiver/channels/PenSession.h"
#include "receiver/channels/SmartcardSession.h"
#include "receiver/connection/CodecSelector.h"
#include "receiver/connection/ConnectionType.h"
#include "receiver/connection/IConnectionSession.h"
#include "receiver/session/AudioSession.h"
#include "receiver/session/ChannelOpener.h"
#include "receiver/session/ClipboardSession.h"
#include "receiver/session/ConnectGate.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/session/ImagePrefetchQuestion.h"
#include "receiver/session/MicSession.h"
#include "receiver/session/SenderPingWatch.h"
#include "receiver/session/SessionCollaborators.h"
#include "receiver/session/UsbSession.h"
#include "utilities/Math/ISteadyClock.h"
#include "utilities/SyncPulse/SyncPulseTime.h"

#include <IceUtil/Handle.h>
#include <QMutex>
#include <QRecursiveMutex>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace SecurityNS {
class ReceiverSecurityContext;
}

namespace Receiver {

// The one implementation of IReceiverSession: everything of one connection to one sender, and
// the road of its connect. Made on the UI thread; the authentication half of a connect runs on
// the connector thread (connectToSender, then finishConnection opens the connect gate), the rest
// on the session's connect thread, a reconnect on its reconnect thread, and every outcome reaches
// the UI thread as a posted session event that becomes Qt and event signals there.
//
// Locks: the connect mutex is held by a connect or reconnect thread for its whole body; the
// field lock guards the texts, handles and shared pointers that several threads read (never
// held while calling out); the shared flags are atomic. The destructor stops the connect or
// reconnect thread (its waits are stop-aware, so this ends in bounded time), drops events still
// pending for the UI thread, and waits for the asynchronous disconnects it started. A listener
// must not destroy the session from inside one of its signals (deleteLater it instead): the
// handler that emitted still has the rest of its work to do on it.
class ReceiverSession : public IReceiverSession, public IConnectionSession, public IDeviceFactoryHolder {
    Q_OBJECT

public:
    class ConnectReconnectThread;
    class ConnectThread;
    class ReconnectThread;
    class SyncPulseThread;
    class ConnectionStatusThread;
    class ConnectObject;
    using ConnectReconnectThreadPtr = IceUtil::Handle<ConnectReconnectThread>;
    using SyncPulseThreadPtr = IceUtil::Handle<SyncPulseThread>;
    using ConnectionStatusThreadPtr = IceUtil::Handle<ConnectionStatusThread>;
    using ConnectionType = Receiver::ConnectionType;

    // The heartbeat never runs faster than this, whatever sync time-out the sender reports.
    static constexpr int kMinHeartbeatPeriodMs = 100;

    ReceiverSession(QObject* parent, const QString& name, SessionCollaborators collaborators = {});
    ~ReceiverSession() override;

    // IConnectionSession.
    unsigned int getId() const override;
    QWidget* getDisplayView() const override;
    std::unique_ptr<IConnectSequence> createConnectSequence(ReceiverConnection& connection) override;
    // Posted to the UI thread, where signalDisplayRefused tells the person; returns at once. Any
    // thread; dropped once the session is being destroyed.
    void displayRefused(const DisplayRefusal& refusal) override;

    // IReceiverSession.
    bool connectToSender() override;
    std::shared_ptr<MediaStream::IVideoStreamObserver> getVideoStreamObserver() override;
    std::shared_ptr<MediaStream::ICursorStreamObserver> getCursorStreamObserver() override;
    void disconnect(EmbeddedDisconnectReason reason) override;
    void reconnect(const std::string& cookie) override;
    int getId() override;
    int x() override;
    int y() override;
    int width() override;
    int height() override;
    void setSocketAddress(std::shared_ptr<Utilities::SocketAddress> address) override;
    std::shared_ptr<Utilities::SocketAddress> getSocketAddress() override;
    std::shared_ptr<IDisplayModel> getDisplayModel() const override;
    QWidget* getDisplayView() override;
    int getMaxNumberOfThreads() const override;
    // The setting "Decoder.ThreadPoolSize" every session answers, 0 when it cannot be read; the
    // display model's decoder state reads it while it is made, before its session exists.
    static int decoderThreadPoolSetting();
    ProxyContainerPtr getProxies() override;
    bool isMediaStreamConnection() override;
    bool isVessaUdpActive() override;
    void clear() override;
    void enableMediaStream() override;
    void enableLegacy() override;
    void startImageUpdates() override;
    void stopImageUpdates() override;
    void finishConnection() override;
    void setShowAuthenticationDialogs() override;
    void setHideAuthenticationDialogs() override;
    bool isShowAuthenticationDialogs() override;
    void setEventHandlerInstalled() override;
    void setEventHandlerRevoked() override;
    bool isEventHandlerInstalled() override;
    void usbEnable(bool enable) override;
    Utilities::IConnectionStatisticsProviderPtr getConnectionStatisticsProvider() override;
    std::uint64_t getBandwidthReceived() override;
    std::uint64_t getBandwidthSent() override;
    std::uint64_t getNumFrameBufferUpdates() override;
    bool isConnected() const override;
    bool isConnecting() override;
    bool isConnectionAlive() override;
    ConnectionStatus getConnectionStatus() override;
    void connectAsync() override;
    void reconnectAsync(const std::string& cookie) override;
    bool isFirstConnectAttempt() override;
    bool isReconnectCookieSet() override;
    std::shared_ptr<ReceiverConnection> connection() override;
    OrvCore::ReceiverSessionIntfPtr getDeviceFactory() override;
    AudioSession* createAudioSession() override;
    MicSession* createMicSession() override;
    UsbSession* createUsbSession() override;
    void destroyUsbSession() override;
    KeybdMouseSession* createKeybdMouseSession() override;
    KeybdMouseSession* getKeybdMouseSession() override;
    PenSession* createPenSession() override;
    PenSession* getPenSession() override;
    SmartcardSession* createSmartcardSession() override;
    SmartcardSession* getSmartcardSession() override;
    ClipboardSession* createClipboardSession() override;
    ClipboardSession* getClipboardSession() override;
    void prepareChannel(DeviceChannel channel, std::function<void()> then) override;
    void holdConnectRoad() override;
    void releaseConnectRoad() override;
    // The connect or reconnect thread, after its connected event was handled: waits until no
    // hold is left; false, at once, when the thread was stopped or the session is going.
    bool waitForConnectRoad();
    bool withAudioSession(const std::function<void(AudioSession&)>& apply) override;
    bool withMicSession(const std::function<void(MicSession&)>& apply) override;
    bool withClipboardSession(const std::function<void(ClipboardSession&)>& apply) override;
    bool withUsbSession(const std::function<void(UsbSession&)>& apply) override;
    void destroyAllSessions() override;
    void setErrorTimeout(int milliseconds) override;
    void setWarnTimeout(int milliseconds) override;
    void sync() override;
    void enableGlobalImageUpdate() override;
    void disableGlobalImageUpdate() override;
    void enableMatchReceiverResolution() override;
    void disableMatchReceiverResolution() override;
    bool isMatchReceiverResolutionEnabled() override;
    bool isMatchReceiverPhysicalDisplaysEnabled() override;
    OrvDisplayInt::Displays getInternalDisplays(int x, int y, int width, int height) override;
    void setDisplayResolution(const OrvDisplayInt::Displays& displays) override;
    void requestDisplayResolution(const OrvDisplayInt::Displays& displays,
                                  std::function<void(std::exception_ptr refusal)> done) override;
    void getDisplayResolution(int* width, int* height) override;
    void askDisplayResolution(std::function<void(bool answered, int width, int height)> answer) override;
    void setExperienceMode(QString mode) override;
    void setMinimumImageQuality(int quality) override;
    void setMinimumUpdateRate(int rate) override;
    void setDesiredBandwidth(int bandwidth) override;
    void emitSignalFromEvent(QEvent* event) override;
    void decrementNumImageRequests() override;
    void setMaxImageUpdateRequests(int count) override;
    void setAuthenticatorId(QString id) override;
    bool isCodecLossless() override;
    bool isExperienceModeSupported() override;
    void pauseVideoStream() override;
    void resumeVideoStream() override;
    bool getScreenResolutionUpdated() override;
    void setScreenResolutionUpdated(bool updated) override;
    void setReconnectCookie(const std::string& cookie) override;
    Version getSenderVersion() override;
    void setDisconnectCallbacks() override;
    void enableLens() override;
    void disableLens() override;
    bool isLensEnabled() override;
    std::vector<LegacyProtocol::LensViewport> getLensViewport() override;
    void setLensViewport(const std::vector<LegacyProtocol::LensViewport>& viewports) override;
    QRect getLensBoundingBox() override;
    void getPamResponse(const LegacyProtocol::PamMessage& message, std::string& response) override;
    void stopDial() override;

    void slotSetCodecQuality(int quality) override;
    void slotSetQualityBoost(bool isBoostEnabled) override;
    void slotUpdateComplete() override;
    void slotResolutionModified(int width, int height) override;
    void slotUsbDeviceConnected(const std::string& device) override;
    void slotUsbDeviceDisconnected(const std::string& device) override;
    void slotGetUsernamePassword(bool& result) override;
    void slotGetUsernamePassword(bool& result, std::string& username, std::string& password) override;
    void slotGetNewPassword(std::string hostname, bool& result, std::string& username, std::string& oldPassword,
                            std::string& newPassword) override;
    void slotPasswordChangeRequired() override;
    void slotPasswordChangeFailure() override;
    void slotNewPasswordTooShort() override;
    void slotOldPasswordInvalid() override;
    void slotStatusAuthenticating() override;
    void slotStatusAuthorizing() override;
    void slotStatusAuthenticated() override;
    void slotStatusAuthorized() override;
    void triggerSignalUnableToConnect() override;
    void createProxyContainer(std::shared_ptr<IReceiverSystem> legacyProtocol,
                              std::shared_ptr<ISenderProxy> sender) override;
    std::shared_ptr<Utilities::IProperties> getConnectionProperties() override;

    // Further operations of the session.
    // A copy: the cookie is written from Ice threads.
    virtual std::string getReconnectCookie();
    virtual void connected(LegacyProtocol::DisplaySize size);
    virtual void reconnected(LegacyProtocol::DisplaySize size);
    virtual void triggerSignalConnectionTypeMismatch();
    virtual void triggerSignalCodecTypeMismatch();
    virtual bool detectIfSenderIsH264Only();
    virtual void detectConnectionType();
    virtual void createConnectThread();
    virtual void createReconnectThread(const std::string& cookie);
    virtual void destroyConnectReconnectThread();
    virtual void createSyncPulseThread();
    virtual void destroySyncPulseThread();
    virtual void createReceiverPenSystem();
    virtual void reportConnectionComplete();

    // The connect road (connect and reconnect threads).
    // Waits at the connect gate (unless this is the connect thread's retry), then runs the
    // post-authentication half of the sequence. Rethrows the sequence's failure after cleaning up.
    void connectSync(bool waitAtGate = true);
    // Throws nothing; reports its failures by events.
    void reconnectSync(const std::string& cookie);
    // What a failed connect and a failed reconnect leave: the session neither connected nor
    // reconnecting, its monitors, image requests, consumer factory and device factory ended, the
    // stored credentials cleared and the security context and proxies released (both stay when
    // clearing the credentials fails). Both names run abandonConnection; connect or reconnect thread.
    void cleanFailedConnect();
    void cleanFailedReconnect();
    void abandonConnection();
    // Closes the sender connection under a connect or reconnect thread that waits for a sender
    // gone quiet, at once: the typed proxies' and the connection's own sender proxy's (they are one
    // connection once both exist). The calls waiting on it fail, and the thread ends. Any thread.
    void abandonSenderConnections();
    // A sender that let a stop's courtesy pass unanswered is not asked to close its security
    // context, and a graceful disconnect under way turns forceful, so no later step of the
    // tear-down waits for it again. Any thread.
    void giveUpOnSilentSender();
    void useStoredCredentials();
    void checkCodecSelectorAvailable() const;

    // Hands one event to the UI thread and waits until it was handled, the session's connect or
    // reconnect thread was stopped, or the application is closing down. Never on the UI thread.
    // Takes the event; true only when it was handled. An event that cannot be posted (no
    // application, the session being destroyed) is deleted and logged, and false returned. Fails
    // with IceUtil::NullHandleException, after posting, when the session never had a connect or
    // reconnect thread.
    bool postCustomEvent(QEvent* event);
    // After the connected or reconnected event was handled: waits until the display view's set-up
    // that the event began has ended (done or given up), the session's connect or reconnect thread
    // was stopped, or the application is closing down; true only when the set-up was done for a
    // session still connected (given up, or one of the last two: false). The view
    // waits for the sender's answers without holding the event's dispatch. Never on the UI thread.
    bool waitForDisplaySetup();
    // Called by the connect sequence's authentication task; on that thread.
    void handleAuthenticationException(int result, int status);
    void handleTimeoutDuringSwiftlaneSwitch();

    // Transport choice and connection completion (connect thread).
    bool isSwiftlanePossibleAndSelected(const std::shared_ptr<ISenderProxy>& sender);
    void markVessaUdpActive();
    static std::string connectionTypeToString(ConnectionType type);

    // What the connect sequence fills in.
    void setSecurityContext(std::shared_ptr<SecurityNS::ReceiverSecurityContext> context);
    std::shared_ptr<SecurityNS::ReceiverSecurityContext> securityContext() const;
    void setSenderVersion(const Version& version);
    void setSenderId(const std::string& id);
    std::string getSenderId() const;
    QString getAuthenticatorId() const;
    ConnectionType connectionType() const;

    // The threads' view of the session.
    std::mutex& connectMutex() { return m_connectMutex; }
    bool isReconnecting() const { return m_reconnecting.load(); }
    // True when the last reconnect ended a connect whose end was never signalled (its view's set-up
    // given up for the reconnect's): that reconnect completes the connect. Any thread.
    bool reconnectEndsConnect() const { return m_reconnectEndsConnect.load(); }
    void setReconnecting(bool reconnecting) { m_reconnecting.store(reconnecting); }
    ConnectReconnectThreadPtr connectReconnectThread() const;
    SyncPulseThreadPtr syncPulseThread() const;
    const SessionCollaborators& collaborators() const { return m_collaborators; }
    // Wakes every wait of the session that a stopped thread must leave (the gate, event posts).
    void wakeWaiters();

    // Tuning of the waits (tests shorten them).
    void setNewSenderPause(std::chrono::milliseconds pause);
    std::chrono::milliseconds newSenderPause() const;

    static void resetSessionCount() { m_sessionCount = 0; }

    // Connection monitoring (ReceiverSessionMonitoring.cpp). The status thread judges the age of
    // the last sync pulse once a period and reports each change of verdict while connected; on a
    // warning, with a reconnect cookie held, it asks whether the sender restarted.
    virtual void setSenderTimeout();
    virtual void createConnectionStatusThread();
    virtual void destroyConnectionStatusThread();
    // Both monitor threads; never on either of them.
    void destroyMonitorThreads();
    // The sync-pulse record is reset when the monitors start: no pulse seen yet.
    void resetSyncPulse();
    ConnectionStatusThreadPtr connectionStatusThread() const;
    // How often the status thread looks (1000 ms; tests shorten it).
    void setConnectionStatusPeriod(std::chrono::milliseconds period);
    // Lens, disconnect and reconnect (ReceiverSessionLens.cpp, ReceiverSessionDisconnect.cpp).
    // Asks the sender for its lens and applies it (connect thread); Ice failures are logged only.
    void getLensFromSender();
    // Lens off and no rectangles; one signalLensModified.
    void initLens();
    // Legacy codec and image-update requests (ReceiverSessionImages.cpp).
    class RequestImageUpdateThread;
    using RequestImageUpdateThreadPtr = IceUtil::Handle<RequestImageUpdateThread>;
    // Connect thread, legacy connections: asks the sender for its codecs and sets the chosen one.
    void initCodec();
    // The session's consumer factory, through the platform interrogator, and media control.
    void createConsumerFactory();
    void onCodecChanged();
    void enableImagePrefetch(bool enabled);
    // The sender's answer to the prefetch question for count, on the Ice thread that got it.
    void applyPrefetchAnswer(int count, ImagePrefetchQuestion::Answer answer);
    virtual void createRequestImageUpdateThread();
    virtual void destroyRequestImageUpdateThread();
    // Wakes the pump when the session is connected and has one.
    void requestImageUpdate();
    RequestImageUpdateThreadPtr requestImageUpdateThread() const;
    // The legacy callback object of the current connection attempt; never null.
    std::shared_ptr<ReceiverImpl> receiverImpl() const;
    // Replaces the legacy callback object (each connect makes a new one); the clock is for tests.
    void renewReceiverImpl(Utilities::ISteadyClockPtr clock = nullptr);
    // The image-request counts: outstanding, allowed and the configured maximum.
    struct ImageRequestCounts {
        int outstanding;
        int allowed;
        int maximum;
    };
    ImageRequestCounts imageRequestCounts();
    // True once the sender answered every prefetch question setMaxImageUpdateRequests asked so
    // far, within the limit.
    bool waitForPrefetchAnswers(std::chrono::milliseconds limit) const;
    bool isFullImageWanted() const { return m_fullImageWanted.load(); }
    // Statistics, the device factory and the channel wrappers (ReceiverSessionDevices.cpp).
    // The connect sequence's set-up steps call these on the connect thread: the statistics of
    // the sender's connection, and the pairing of a new device factory (made by the Ice facade)
    // with the sender's. Both throw IceUtil::NullHandleException without a sender proxy; the
    // pairing also throws what the sender's answer or the pairing throws (the factory then stays
    // the session's until the connection is torn down).
    virtual void startStatisticsCollection();
    virtual void connectDeviceFactory();
    // The factory as its concrete class (the microphone wrapper needs it); null before the
    // pairing.
    OrvCore::ReceiverSessionIcePtr deviceFactory() const;
    // Drops the channel wrappers, disconnects the device factory (which ends every device
    // channel first) and forgets it. Any thread but an Ice dispatch thread of the factory.
    void destroyDeviceFactory();

private:
    // The pump's batch: tops the outstanding requests up to the allowed count.
    void sendImageRequests();
    void createImageParts();
    bool isVideoOverrideInstalled();
    std::shared_ptr<ReceiverImpl> m_receiverImpl;
    std::shared_ptr<CursorStreamAdapter> m_cursorStreamAdapter;
    std::shared_ptr<VideoStreamAdapter> m_videoStreamAdapter;
    RequestImageUpdateThreadPtr m_requestImageUpdateThread;

    QSize remoteResolution() const;
    struct EventLink;
    struct Delivery;
    struct DisplaySetup;

    // The connected and reconnected events' set-up of the display view, then (the signal and the
    // pen system) once the view is set up, if the session is still there and connected. UI thread.
    void setUpDisplay(LegacyProtocol::DisplaySize size, std::function<void()> then);

    void createReceiverConnection();
    void emitConnectFailedEvent(QEvent* event);
    void onLegacySenderDisconnect();
    void reapDisconnectTasks(bool waitForAll);
    // True when stored credentials may go to whatever answers at the session's address now.
    bool recheckSenderTrust();
    void removeConsumerFactory();
    void destroyProxies();
    // On a forceful disconnect the sender did not ask for: the sender connection and the device
    // channels' connection (devices, taken before the device factory went) closed at once, before
    // the proxies go.
    void abandonFailedConnection(EmbeddedDisconnectReason reason, const Ice::ConnectionPtr& devices);
    template <typename Wrapper>
    Wrapper* createWrapper(std::unique_ptr<Wrapper>& slot, const char* name, const std::function<Wrapper*()>& make);
    // The same for a wrapper that setting changes reach: built without the lock (it waits for
    // the sender), stored under it.
    template <typename Wrapper>
    Wrapper* createGuardedWrapper(std::unique_ptr<Wrapper>& slot, const char* name,
                                  const std::function<Wrapper*()>& make);
    template <typename Wrapper>
    bool withWrapper(const std::unique_ptr<Wrapper>& slot, const std::function<void(Wrapper&)>& apply);

    // Steps of the tear-downs, in the order disconnect and reconnect run them.
    void notifyOthersOfDisconnect();
    void transitionToDisconnectedState(EmbeddedDisconnectReason reason);
    void transitionToReconnectingState();
    void destroyThreads();
    void resetDisplayModel();
    void notifyOthersOfDisconnected(EmbeddedDisconnectReason reason);
    void destroyContext(EmbeddedDisconnectReason reason);
    // The longest the release of the context waits for the sender's answer to its close: the
    // shorter of the warning time and a round trip's courtesy.
    void boundContextClose(SecurityNS::ReceiverSecurityContext& context);
    // How long a tear-down waits for a sender's answers at most.
    std::chrono::milliseconds senderCourtesy();
    void disableSecurityContextClose();
    void prepareReceiverImplForDisconnect();
    void destroyConnection();
    void destroyMediaStream();
    // After a failed stream creation: the session's streams made so far, at the sender too when
    // tellSender. Logs its own failures.
    void discardMediaStreams(bool tellSender);
    void decreasePenConnectionCount();
    // The rectangles of area outside keep painted opaque black on the primary surface, both cut
    // to the remote desktop first.
    void clearExposedFromLens(const LegacyProtocol::LensViewport& area, const LegacyProtocol::LensViewport& keep) const;
    // The box around the rectangles cut to the remote desktop; all zero when nothing is left.
    LegacyProtocol::LensViewport toBoundingBox(const std::vector<LegacyProtocol::LensViewport>& viewports) const;
    std::vector<LegacyProtocol::LensViewport> lensViewportsCopy() const;

    static int m_sessionCount;

    QRecursiveMutex m_stateLock;
    mutable std::mutex m_fieldMutex;
    std::string m_senderId;
    // The asynchronous disconnects started by the legacy-sender callback; finished ones are
    // collected (and their failures logged) each time a new one starts.
    std::list<std::future<void>> m_disconnectTasks;
    std::mutex m_disconnectTasksMutex;
    const int m_sessionId;
    std::shared_ptr<Utilities::SocketAddress> m_socketAddress;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_reconnecting{false};
    // Whether a connect began whose end was not signalled yet, and whether the last reconnect's end
    // stood in for it: a reconnect that begins while the connect still sets up its view ends that
    // set-up, and its own end is then the connect's. Written on the UI thread before the connect
    // thread's wait for the view's set-up ends, read by that thread after it.
    std::atomic<bool> m_connectAwaitsEnd{false};
    std::atomic<bool> m_reconnectEndsConnect{false};
    Utilities::SyncPulseTime m_syncPulse;
    // Judges the sender by its answers to pings until its first sync pulse.
    SenderPingWatch m_senderPing;
    std::atomic<int> m_errorTimeout{-1};
    std::atomic<int> m_warnTimeout{-1};
    Utilities::IConnectionStatisticsProviderPtr m_statisticsProvider;
    SessionCollaborators m_collaborators;
    ProxyContainerPtr m_proxies;
    std::unique_ptr<CodecSelector> m_codecSelector;
    std::atomic<int> m_connectionType{static_cast<int>(ConnectionType::Legacy)};
    Version m_senderVersion;
    std::atomic<bool> m_fullImageWanted{true};
    std::atomic<bool> m_screenResolutionUpdated{false};
    std::atomic<bool> m_showAuthenticationDialogs{true};
    std::atomic<bool> m_eventHandlerInstalled{false};
    std::atomic<bool> m_matchReceiverResolution{false};
    std::atomic<bool> m_imageUpdatesStarted{false};
    QMutex m_imageRequestLock;
    int m_outstandingImageRequests = 0;
    int m_allowedImageRequests = 1;
    int m_maxImageRequests = 1;
    // Asks the sender about prefetch for setMaxImageUpdateRequests; forgotten first thing in the
    // destructor, so that no late answer meets a session going away.
    std::unique_ptr<ImagePrefetchQuestion> m_prefetchQuestion;
    QString m_authenticatorId;
    std::atomic<bool> m_firstConnectAttempt{true};
    std::atomic<bool> m_vessaUdpActive{false};
    std::string m_transportCapabilities;
    ConnectGate m_connectGate;
    std::mutex m_connectMutex;
    std::atomic<bool> m_lensEnabled{false};
    std::vector<LegacyProtocol::LensViewport> m_lensViewports;
    // Serialises each lens change with its painting; taken before the field lock.
    std::mutex m_lensMutex;
    std::string m_reconnectCookie;
    std::shared_ptr<ReceiverConnection> m_connection;
    // The sequence the current connection owns; valid while m_connection holds it.
    ISessionConnectSequence* m_sequence = nullptr;
    std::shared_ptr<SecurityNS::ReceiverSecurityContext> m_securityContext;
    ConnectReconnectThreadPtr m_connectReconnectThread;
    SyncPulseThreadPtr m_syncPulseThread;
    ConnectionStatusThreadPtr m_connectionStatusThread;
    std::atomic<long long> m_connectionStatusPeriodMs{1000};
    std::shared_ptr<EventLink> m_eventLink;
    // The display set-up the connect thread waits for next; under m_fieldMutex.
    std::shared_ptr<DisplaySetup> m_displaySetup;
    std::atomic<bool> m_destroying{false};
    std::atomic<long long> m_newSenderPauseMs{1000};

    // The device factory of the current connection and the channel wrappers made through it;
    // the factory handle under m_fieldMutex. The audio, microphone, clipboard and USB wrappers
    // are reached by setting changes from any thread: their pointers change, and a change runs,
    // under m_wrapperMutex (taken before m_fieldMutex, never the other way); the other wrappers
    // belong to the UI thread.
    OrvCore::ReceiverSessionIcePtr m_deviceFactory;
    std::recursive_mutex m_wrapperMutex;
    std::unique_ptr<AudioSession> m_audioSession;
    std::unique_ptr<MicSession> m_micSession;
    std::unique_ptr<UsbSession> m_usbSession;
    std::unique_ptr<KeybdMouseSession> m_keybdMouseSession;
    std::unique_ptr<PenSession> m_penSession;
    std::unique_ptr<SmartcardSession> m_smartcardSession;
    std::unique_ptr<ClipboardSession> m_clipboardSession;
    // Where the channels' devices wait for the sender, away from the UI thread.
    std::unique_ptr<ChannelOpener> m_channelOpener = std::make_unique<ChannelOpener>();
    // The holds on the connect road (holdConnectRoad), under their mutex.
    std::mutex m_connectRoadMutex;
    std::condition_variable m_connectRoadReleased;
    int m_connectRoadHolds = 0;

    // The display and experience requests to the sender (ReceiverSessionDisplay.cpp). Declared
    // last: it is made from the session and reaches the other members through it.
    class DisplayRequestParts;
    std::shared_ptr<DisplayRequestParts> makeDisplayRequests();
    std::shared_ptr<DisplayRequestParts> m_displayRequests = makeDisplayRequests();
};

} // namespace Receiver
