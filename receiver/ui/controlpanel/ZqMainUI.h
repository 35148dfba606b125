#pragma once

#include "receiver/ui/controlpanel/ControlForm.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <string>

class QEvent;
class QKeyEvent;
class QLabel;
class QPixmap;

namespace Utilities {
class HelpViewer;
class QProperty;
} // namespace Utilities

namespace Receiver {

class IUiDirector;
class QualityValueBubble;
class StatusWidget;
class VolumeControl;

// The receiver's control panel: the options and launcher window made concrete, inside the UI
// director's framed main window. Three launcher modes, fixed at start-up: normal (one host field
// with the recent senders and a Connect/Disconnect button), directory mode (the directory file,
// Connect All, Disconnect All, Change...) and embedded (Connect All and Disconnect All). The director
// drives the connect road (beginConnect, connected, connectFailed) and the status line receives
// the status texts as posted ZqStatusEvents. The option pages' rules that tie controls together
// (which performance controls may change, the display-resolution locks, the connection options
// locked while connected, with the tooltips that say why) live here too (ZqMainUIOptions.cpp).
// The director is not owned and outlives the panel. UI thread only.
class ZqMainUI : public ControlForm {
    Q_OBJECT
public:
    ZqMainUI(IUiDirector* director, TavixMainWindow* window, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ZqMainUI() override;

    // The launcher's fixed size in normal mode, and in directory or embedded mode (one row of
    // buttons more).
    static const QSize NORMAL_LAUNCHER_SIZE;
    static const QSize DIRECTORY_LAUNCHER_SIZE;
    // The header picture's file in the bundle's resources folder, and the band it is drawn into.
    static const char* const HEADER_PICTURE;
    static const QSize HEADER_BAND_SIZE;

    // The one local-volume control of the program, built before main and destroyed at exit.
    // Nothing drives it here: the options window's local-volume row is hidden on this platform.
    static VolumeControl& volumeControl();

    // Enables or disables the header buttons (home, help, feedback, about, options), hidden with
    // the header or not.
    void interactionEnabled(bool enabled) override;
    // Called by the director when the main window closes; nothing to release on this platform.
    void onCloseButton() {}

    // The connect road, as the director reports it.
    void beginConnect(const std::string& host);
    void connected();
    void connectFailed();
    void setConnectEnabled(bool enabled);
    void setDisconnectEnabled(bool enabled);
    // While a session runs (true), Return in the host field connects to the host typed there,
    // ending the running session first as Disconnect does; otherwise (false) Return clicks Connect
    // or Disconnect. One Return is one request either way.
    void setupConnectSignals(bool connect, bool unused);
    // Asks before disconnecting (when the warning is on); true means go ahead. Closing the box's
    // window counts as no; a box that goes without any answer counts as yes.
    bool promptForDisconnectAndGetResponse(bool plural);
    // The text of that question.
    static QString disconnectPromptText(bool plural);
    // Disconnect All once the person has already agreed (the director's close question): the
    // sessions end and the launcher is reset without asking again.
    void disconnectAllWithoutAsking();
    void enableConnectButton();
    void showPreloader(bool on);
    void setSetupModeEnabled(bool on);

    // Statistics texts: bandwidth in Mbit/s, updates per second; the three losses in hundredths
    // of a percent. "--" everywhere while not connected.
    void updateStats(double mbits, int updates);
    void updateVessaUdpStats(int loss, int corrected, int peak);
    // A loss in hundredths of a percent as shown: "0%" for 0, else two decimals and "%".
    static QString lossText(int hundredths);
    // The recent-senders list after a connect to host: host first, no other equal entry, at most
    // limit entries.
    static QStringList recentSendersAfterConnect(const QStringList& recent, const QString& host, int limit);

    // The header band: the picture at path drawn into a HEADER_BAND_SIZE image, or that band left
    // empty (transparent) when the file is missing, unreadable or implausibly large (logged).
    static QPixmap headerPicture(const QString& path);
    // The label at the top of the launcher that shows the header band in place of the header.
    QLabel* headerLabel() const { return m_headerLabel; }

    bool isConnected() const { return m_connected; }
    const QString& pendingHost() const { return m_pendingHost; }
    StatusWidget* statusLine() const { return m_statusWidget; }

    // Option pages: the rules between controls.
    void setConnectionOptionsEnabled(bool enabled);
    void restoreConnectionSettings();
    void changeConnectionOptionsTooltip(bool idle);
    void setNoResolutionChangeStatus(bool status);
    void setMatchReceiverResolutionEnabled(bool enabled);
    void setUseDisplayPropertiesEnabled(bool enabled);
    void setMatchReceiverResolutionChecked(bool on);
    void setUseDisplayPropertiesChecked(bool on);
    void setReduceBandwidthChecked(bool on);
    void setTavixSwiftlaneChecked(bool on);
    void setExperienceMode(const QString& mode);
    void setExperienceModeControlsEnabled(bool enabled);
    void setExperienceMinImageQualityControlsEnabled(bool enabled);
    void setExperienceMinUpdateRateControlsEnabled(bool enabled);
    void setFixedImageQualityEnabled(bool enabled);
    void setExperienceImageQualityEnabled(bool enabled);
    void setImageCodecMutableChangesEnabled(bool enabled);
    void setBoostEnabled(bool enabled);
    bool isAdjustImageQualityCheckBoxEnabled() const;
    void setSenderVerificationPolicy(const QString& policy);
    void setProxyEnabled(bool on);
    void setProxyAddress(const QString& address);
    void setProxyPort(const QString& port);
    // The proxy box and its address and port rows, from the one rule they share: a control is
    // enabled while no connection holds the connection options and its own setting is unlocked,
    // and a row only while the box is also checked.
    void updateProxyControls();
    void setSenderAudioEnabled(bool on);
    void setAudioControlsEnabled(bool enabled);
    // The playback box, the follow-focus box; the stereo box and the quality row are enabled only
    // while the playback box is checked.
    void setSenderAudioControlEnabled(bool enabled);
    void setAudioFocusFollowsControlEnabled(bool enabled);
    void setAudioStereoControlEnabled(bool enabled);
    void setAudioQualityControlEnabled(bool enabled);
    // Checks the microphone box; its tooltip says what a click does next.
    void setSenderMicEnabled(bool on);
    // The microphone box (off while a connected session could not open its microphone) and the
    // three network time-outs with their labels (locked while connected).
    void setMicControlsEnabled(bool enabled);
    void setNetworkTimeoutEnabled(bool enabled);
    void setHotkeysSetupModeSequenceEnabled(bool enabled);
    void setColorizerEnabled(bool enabled);
    // The logging rows: the path, size and level rows follow the logging box.
    void setFileLoggingChecked(bool on);
    void setLogFilenameEnabled(bool enabled);
    void setMaxLogFileSizeEnabled(bool enabled);
    void setLogLevelEnabled(bool enabled);
    void setLoggingControlsEnabled(bool enabled);
    void setLogLevel(const QString& level);
    // The remote-USB sender list: each session's host text in lower case, by session id.
    void populateRemoteUSBHosts();
    QualityValueBubble* qualityBubble() const { return m_qualityBubble; }
    // The settings that the rules read; a test's table changes them before building the panel.
    bool isPerSessionDisplay() const;
    bool isGlobalDisplay() const;

    // The three tooltips of locked options.
    static QString duringConnectionTooltip();
    static QString perSessionTooltip();
    static QString noDisplayPropertiesTooltip();

    // The panel's handling of a setting handler's widget step: true when a rule of the panel showed
    // the value (or the enabled state) itself.
    bool applyHandlerValue(const QString& handler, bool enable, const QVariant& value) override;

signals:
    // Declared for the director's wiring; nothing in this program emits it.
    void gestureMappingUpdated();

public slots:
    void slotConnectToSender();
    void slotConnectAll();
    void slotDisconnectAll();
    void slotHelp();
    void slotFeedback();
    void slotReduceBandwidth(bool on) { setReduceBandwidthChecked(on); }
    void slotTavixSwiftlane(bool on) { setTavixSwiftlaneChecked(on); }
    void connectButtonClicked();
    void slotSetDirectoryFile();
    void slotMoveStatusWidget(bool toOptions);
    // Puts the stored log file name back into its field (empty when it cannot be read); nothing in
    // this program connects it.
    void slotLogfileInputLostFocus();
    void slotRecentSendersProp(const Utilities::QProperty& property);
    void slotProxyEnabledToggled(bool on);
    void slotSetDefaultQuasiSequence();
    void slotQualitySliderMoved(int value);
    void slotQualitySliderReleased();
    void launchTutorialClicked();

protected:
    bool event(QEvent* event) override;
    void customEvent(QEvent* event) override;
    // Keys typed on the panel outside its fields are swallowed.
    void keyPressEvent(QKeyEvent*) override {}
    void keyReleaseEvent(QKeyEvent*) override {}

private:
    void setupMainWidget();
    void setupLauncherGeometry();
    void fillHostField(const QStringList& hosts);
    void connectReturnToClick();
    QStringList recentSenders() const;
    int maxSenderListSize() const;
    void showMainWindowNormal();
    void saveOptionTooltips();
    void adjustSettingsForm();
    void applyLockRule();
    // The enabling rule of the performance controls.
    void enablePerformanceControl(QWidget* widget, bool enabled);
    bool isModifiable(QWidget* widget) const;
    bool isDirectoryOrEmbedded() const;

    QString m_pendingHost;
    bool m_connected = false;
    bool m_firstPaint = false;
    StatusWidget* m_statusWidget = nullptr;
    IUiDirector* m_director;
    std::unique_ptr<Utilities::HelpViewer> m_helpViewer;
    QHash<QString, QString> m_tooltips;
    QSet<QWidget*> m_experienceControls;
    QSet<QWidget*> m_imageCodecControls;
    // Exactly one of these two holds at a time: Return connects, or Return clicks the button.
    QMetaObject::Connection m_returnToConnect;
    // Set while one Return key press is being handled: the host field's combo box hands the key its
    // line edit ignored back to that line edit, which then reports the same Return a second time.
    bool m_returnBeingHandled = false;
    QMetaObject::Connection m_returnToClick;
    bool m_recentSendersBound = false;
    // False while a connection locks the connection options.
    bool m_connectionOptionsEnabled = true;
    QualityValueBubble* m_qualityBubble = nullptr;
    QLabel* m_headerLabel = nullptr;
};

} // namespace Receiver
