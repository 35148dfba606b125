#pragma once

#include "Properties/IProperties.h"
#include "core/LegacyProtocol/LegacyProtocolTypes.h"
#include "core/LegacyProtocol/Receiver/Services/IReceiverSystem.h"
#include "core/LegacyProtocol/Session/SessionIntf.h"
#include "receiver/connection/EmbeddedUtilities.h"
#include "receiver/connection/ProxyContainer.h"
#include "receiver/connection/contract/DisplayRefusal.h"
#include "receiver/connection/contract/ISenderProxy.h"
#include "receiver/session/ConnectionStatus.h"
#include "receiver/session/SessionFwd.h"
#include "utilities/CMutex/CSignal.h"
#include "utilities/Displays/DisplayProperties.h"
#include "utilities/Network/SocketAddress.h"
#include "utilities/Statistics/IConnectionStatisticsProvider.h"
#include "utilities/Version.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEvent;
class QWidget;
class ReceiverConnection;

namespace Receiver {

// The face of one receiver session (one connection to one sender) as the rest of the program sees
// it: the UI director and windows, the session commands, the connect sequence and connection, the
// device factory, the channel wrappers, the display model and the automation interface.
//
// The object belongs to the UI thread; its operations are called from the UI thread, the
// connector thread, the session's own threads and Ice threads (see ReceiverSession for the locks).
// Qt signals are emitted from all of these; the UI director connects them directly, so a listener
// runs on the emitting thread. The event signals are emitted synchronously under their own lock:
// a slot must not connect to or disconnect from the signal that calls it.
class IReceiverSession : public QObject {
    Q_OBJECT

public:
    IReceiverSession(QObject* parent, const QString& name);
    ~IReceiverSession() override;

    // The automation interface's view of the same life. connectFailureSignal and
    // createVirtualDevicesSignal are never emitted by the session; pamResponseSignal and
    // usernamePasswordSignal are emitted by the UI director.
    OrvUtils::CSignal<> connectingSignal;
    OrvUtils::CSignal<> connectedSignal;
    OrvUtils::CSignal<> reconnectingSignal;
    OrvUtils::CSignal<> reconnectedSignal;
    OrvUtils::CSignal<> unableToConnectSignal;
    OrvUtils::CSignal<EmbeddedDisconnectReason> disconnectedSignal;
    OrvUtils::CSignal<> authenticatingSignal;
    OrvUtils::CSignal<> authenticatedSignal;
    OrvUtils::CSignal<> notAuthenticatedSignal;
    OrvUtils::CSignal<> authorizingSignal;
    OrvUtils::CSignal<> authorizedSignal;
    OrvUtils::CSignal<> notAuthorizedSignal;
    OrvUtils::CSignal<> expiredCredentialsSignal;
    OrvUtils::CSignal<> vantorConsoleEnabledSignal;
    OrvUtils::CSignal<> dnsLookupFailedSignal;
    OrvUtils::CSignal<> connectFailureSignal;
    OrvUtils::CSignal<> connectTimeoutSignal;
    OrvUtils::CSignal<> swiftlaneSwitchTimeoutSignal;
    OrvUtils::CSignal<> createVirtualDevicesSignal;
    OrvUtils::CSignal<> connectionOkSignal;
    OrvUtils::CSignal<> connectionWarningSignal;
    OrvUtils::CSignal<> connectionErrorSignal;
    OrvUtils::CSignal<> connectionTypeMismatchSignal;
    OrvUtils::CSignal<> codecTypeMismatchSignal;
    OrvUtils::CSignal<const LegacyProtocol::PamMessage&, std::string*> pamResponseSignal;
    OrvUtils::CSignal<bool*, std::string*, std::string*> usernamePasswordSignal;

    // Life cycle, identity, transports, channels, monitoring, image and display control, lens,
    // credentials: in this order, which fixes the virtual table.
    virtual bool connectToSender() = 0;
    virtual std::shared_ptr<MediaStream::IVideoStreamObserver> getVideoStreamObserver() = 0;
    virtual std::shared_ptr<MediaStream::ICursorStreamObserver> getCursorStreamObserver() = 0;
    virtual void disconnect(EmbeddedDisconnectReason reason) = 0;
    virtual void reconnect(const std::string& cookie) = 0;
    virtual int getId() = 0;
    virtual int x() = 0;
    virtual int y() = 0;
    virtual int width() = 0;
    virtual int height() = 0;
    virtual void setSocketAddress(std::shared_ptr<Utilities::SocketAddress> address) = 0;
    virtual std::shared_ptr<Utilities::SocketAddress> getSocketAddress() = 0;
    virtual std::shared_ptr<IDisplayModel> getDisplayModel() const = 0;
    virtual QWidget* getDisplayView() = 0;
    virtual int getMaxNumberOfThreads() const = 0;
    virtual ProxyContainerPtr getProxies() = 0;
    virtual bool isMediaStreamConnection() = 0;
    virtual bool isVessaUdpActive() = 0;
    virtual void clear() = 0;
    virtual void enableMediaStream() = 0;
    virtual void enableLegacy() = 0;
    virtual void startImageUpdates() = 0;
    virtual void stopImageUpdates() = 0;
    virtual void finishConnection() = 0;
    virtual void setShowAuthenticationDialogs() = 0;
    virtual void setHideAuthenticationDialogs() = 0;
    virtual bool isShowAuthenticationDialogs() = 0;
    virtual void setEventHandlerInstalled() = 0;
    virtual void setEventHandlerRevoked() = 0;
    virtual bool isEventHandlerInstalled() = 0;
    virtual void usbEnable(bool enable) = 0;
    virtual Utilities::IConnectionStatisticsProviderPtr getConnectionStatisticsProvider() = 0;
    virtual std::uint64_t getBandwidthReceived() = 0;
    virtual std::uint64_t getBandwidthSent() = 0;
    virtual std::uint64_t getNumFrameBufferUpdates() = 0;
    virtual bool isConnected() const = 0;
    virtual bool isConnecting() = 0;
    virtual bool isConnectionAlive() = 0;
    virtual ConnectionStatus getConnectionStatus() = 0;
    virtual void connectAsync() = 0;
    virtual void reconnectAsync(const std::string& cookie) = 0;
    virtual bool isFirstConnectAttempt() = 0;
    virtual bool isReconnectCookieSet() = 0;
    virtual std::shared_ptr<ReceiverConnection> connection() = 0;
    // The current connection's device factory; null before connectDeviceFactory.
    virtual OrvCore::ReceiverSessionIntfPtr getDeviceFactory() = 0;
    virtual AudioSession* createAudioSession() = 0;
    virtual MicSession* createMicSession() = 0;
    virtual UsbSession* createUsbSession() = 0;
    virtual void destroyUsbSession() = 0;
    virtual KeybdMouseSession* createKeybdMouseSession() = 0;
    virtual KeybdMouseSession* getKeybdMouseSession() = 0;
    virtual PenSession* createPenSession() = 0;
    virtual PenSession* getPenSession() = 0;
    virtual SmartcardSession* createSmartcardSession() = 0;
    virtual SmartcardSession* getSmartcardSession() = 0;
    virtual ClipboardSession* createClipboardSession() = 0;
    virtual ClipboardSession* getClipboardSession() = 0;
    // The channels a device factory makes with the sender.
    enum class DeviceChannel { Audio, Mic, KeybdMouse, Pen, Usb, Clipboard };
    // UI thread. Makes channel's device with the sender on a thread of the session's (one channel
    // at a time, in the order asked), then runs then on the UI thread, where the matching create
    // operation above takes that device (or its failure) without asking the sender. then does
    // not run once the connection's channels have been torn down (disconnect, reconnect, the
    // session's end); while the session is not connected it runs with nothing made.
    virtual void prepareChannel(DeviceChannel channel, std::function<void()> then) = 0;
    // UI thread. The part of a connect's (or reconnect's) handling that goes on after its event's
    // handler returned (the channels above) holds the connect road's next step until released, as
    // the handler did while it waited for the sender: the sender sees the road's requests in the
    // order of before. A tear-down of the channels releases every hold.
    virtual void holdConnectRoad() = 0;
    virtual void releaseConnectRoad() = 0;
    // A setting change for the audio, microphone, clipboard or USB wrapper, from any thread: runs
    // apply on the wrapper while the session holds one and answers true; answers false, running
    // nothing, once the tear-down has taken it. A tear-down waits for a change that is running,
    // so apply never meets a freed wrapper. apply must not create or destroy wrappers. The
    // pointers the create operations return are for their caller's first settings only.
    virtual bool withAudioSession(const std::function<void(AudioSession&)>& apply) = 0;
    virtual bool withMicSession(const std::function<void(MicSession&)>& apply) = 0;
    virtual bool withClipboardSession(const std::function<void(ClipboardSession&)>& apply) = 0;
    virtual bool withUsbSession(const std::function<void(UsbSession&)>& apply) = 0;
    virtual void destroyAllSessions() = 0;
    virtual void setErrorTimeout(int milliseconds) = 0;
    virtual void setWarnTimeout(int milliseconds) = 0;
    virtual void sync() = 0;
    virtual void enableGlobalImageUpdate() = 0;
    virtual void disableGlobalImageUpdate() = 0;
    virtual void enableMatchReceiverResolution() = 0;
    virtual void disableMatchReceiverResolution() = 0;
    virtual bool isMatchReceiverResolutionEnabled() = 0;
    virtual bool isMatchReceiverPhysicalDisplaysEnabled() = 0;
    // The active local displays wholly inside the rectangle, in index order.
    virtual OrvDisplayInt::Displays getInternalDisplays(int x, int y, int width, int height) = 0;
    // Tells the display view the layout and asks the sender for it; passes on the sender's
    // refusals Sender::DisplayResolutionNotAuthorizedException and (from the single-size
    // fallback) Sender::DisplayResolutionNotSupportedException. Waits for the sender as long as
    // the connection's calls do (the error time): not for the UI thread.
    virtual void setDisplayResolution(const OrvDisplayInt::Displays& displays) = 0;
    // The same without waiting, for the UI thread: done runs once, with null or the refusal, on
    // an Ice thread when the sender answered or the call failed (on the calling thread when
    // nothing could be sent).
    virtual void requestDisplayResolution(const OrvDisplayInt::Displays& displays,
                                          std::function<void(std::exception_ptr refusal)> done) = 0;
    // The sender's current display size; the outputs stay as they were when the sender does not
    // tell it. Waits as setDisplayResolution does.
    virtual void getDisplayResolution(int* width, int* height) = 0;
    // The same without waiting: answer runs once, as done above, with answered false when the
    // sender did not tell the size.
    virtual void askDisplayResolution(std::function<void(bool answered, int width, int height)> answer) = 0;
    virtual void setExperienceMode(QString mode) = 0;
    virtual void setMinimumImageQuality(int quality) = 0;
    virtual void setMinimumUpdateRate(int rate) = 0;
    virtual void setDesiredBandwidth(int bandwidth) = 0;
    virtual void emitSignalFromEvent(QEvent* event) = 0;
    virtual void decrementNumImageRequests() = 0;
    virtual void setMaxImageUpdateRequests(int count) = 0;
    virtual void setAuthenticatorId(QString id) = 0;
    virtual bool isCodecLossless() = 0;
    virtual bool isExperienceModeSupported() = 0;
    virtual void pauseVideoStream() = 0;
    virtual void resumeVideoStream() = 0;
    virtual bool getScreenResolutionUpdated() = 0;
    virtual void setScreenResolutionUpdated(bool updated) = 0;
    virtual void setReconnectCookie(const std::string& cookie) = 0;
    virtual Version getSenderVersion() = 0;
    virtual void setDisconnectCallbacks() = 0;
    virtual void enableLens() = 0;
    virtual void disableLens() = 0;
    virtual bool isLensEnabled() = 0;
    virtual std::vector<LegacyProtocol::LensViewport> getLensViewport() = 0;
    virtual void setLensViewport(const std::vector<LegacyProtocol::LensViewport>& viewports) = 0;
    virtual QRect getLensBoundingBox() = 0;

public slots:
    virtual void slotSetCodecQuality(int quality) = 0;
    virtual void slotSetQualityBoost(bool isBoostEnabled) = 0;
    virtual void slotUpdateComplete() = 0;
    virtual void slotResolutionModified(int width, int height) = 0;
    virtual void slotUsbDeviceConnected(const std::string& device) = 0;
    virtual void slotUsbDeviceDisconnected(const std::string& device) = 0;
    virtual void slotGetUsernamePassword(bool& result) = 0;
    virtual void slotGetUsernamePassword(bool& result, std::string& username, std::string& password) = 0;
    virtual void slotGetNewPassword(std::string hostname, bool& result, std::string& username, std::string& oldPassword,
                                    std::string& newPassword) = 0;
    virtual void slotPasswordChangeRequired() = 0;
    virtual void slotPasswordChangeFailure() = 0;
    virtual void slotNewPasswordTooShort() = 0;
    virtual void slotOldPasswordInvalid() = 0;
    virtual void slotStatusAuthenticating() = 0;
    virtual void slotStatusAuthorizing() = 0;
    virtual void slotStatusAuthenticated() = 0;
    virtual void slotStatusAuthorized() = 0;
    virtual void triggerSignalUnableToConnect() = 0;
    virtual void createProxyContainer(std::shared_ptr<IReceiverSystem> legacyProtocol,
                                      std::shared_ptr<ISenderProxy> sender) = 0;
    virtual std::shared_ptr<Utilities::IProperties> getConnectionProperties() = 0;

public:
    virtual void getPamResponse(const LegacyProtocol::PamMessage& message, std::string& response) = 0;
    // Ends a dial of the sender under way on another thread (the connector's) and the security
    // set-up on its connection, so that thread's connect fails as cancelled. Any thread.
    virtual void stopDial() = 0;

signals:
    void signalConnected(IReceiverSession& session);
    void signalDisconnectBySender(IReceiverSession& session);
    void signalReconnect(IReceiverSession& session, const std::string& cookie);
    void signalReconnected(IReceiverSession& session);
    void signalDisconnecting(IReceiverSession& session);
    void signalDisconnected(IReceiverSession& session);
    void signalNotAuthenticatedException(IReceiverSession& session);
    void signalNotAuthorizedException(IReceiverSession& session);
    void signalExpiredCredentials(IReceiverSession& session);
    void signalUserNotAllowed(IReceiverSession& session);
    void signalAuthenticationCancelled(IReceiverSession& session);
    void signalUnableToConnect(IReceiverSession& session);
    // In place of signalUnableToConnect when the receiver refused what the sender offered (a
    // desktop past the size limit); reason names it, the size and the limit. UI thread.
    void signalConnectRefused(IReceiverSession& session, const QString& reason);
    // A display of the connected session that its connection's budget for decoded pictures
    // refused (once a display and stream generation): that display stays dark, the others and the
    // connection go on. UI thread.
    void signalDisplayRefused(IReceiverSession& session, const DisplayRefusal& refusal);
    void signalVantorConsoleEnabledException(IReceiverSession& session);
    void signalConnectionOk(IReceiverSession& session);
    void signalConnectionWarning(IReceiverSession& session);
    void signalConnectionError(IReceiverSession& session);
    void signalReconnectError(IReceiverSession& session);
    void signalGetPamResponse(IReceiverSession& session, const LegacyProtocol::PamMessage& message,
                              std::string& response);
    void signalGetUsernamePassword(IReceiverSession& session, bool& result);
    void signalGetUsernamePassword(IReceiverSession& session, bool& result, std::string& username,
                                   std::string& password);
    void signalGetNewPassword(IReceiverSession& session, std::string hostname, bool& result, std::string& username,
                              std::string& oldPassword, std::string& newPassword);
    void signalPasswordChangeRequired(IReceiverSession& session);
    void signalNewPasswordTooShort(IReceiverSession& session);
    void signalOldPasswordInvalid(IReceiverSession& session);
    void signalPasswordChangeFailure(IReceiverSession& session);
    void signalDnsLookupFailed(IReceiverSession& session);
    void signalCertificateVerificationFailed(IReceiverSession& session);
    void signalConnectTimeout(IReceiverSession& session);
    void signalSwiftlaneSwitchTimeout(IReceiverSession& session);
    void signalAuthenticating(IReceiverSession& session);
    void signalAuthorizing(IReceiverSession& session);
    void signalLensModified(IReceiverSession& session);
    void signalCodecChanged(IReceiverSession& session);
    void signalExperienceModeNotSupported(IReceiverSession& session);
    void signalConnectionTypeMismatch(IReceiverSession& session);
    void signalCodecTypeMismatch(IReceiverSession& session);
};

} // namespace Receiver
