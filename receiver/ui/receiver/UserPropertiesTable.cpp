#include "UserProperties.h"

#include "CommonGlobals.h"

#include "receiver/globals/Globals.h"

#include "utilities/Crypto/XorEncryptDecryptData.h"
#include "utilities/CxxConvert.h"

#include <string>
#include <vector>

namespace Receiver {

namespace {

enum class Life { Active, Deprecated };

struct Row {
    const char* key;
    std::string defaultValue;
    bool saved;
    bool isMutable;
    Life life;
    const char* replacement;
};

constexpr bool SAVED = true;
constexpr bool NOT_SAVED = false;
constexpr bool MUTABLE = true;
constexpr bool IMMUTABLE = false;

std::string clipboardFilter()
{
    std::string filter = "|1|7|8|13|16|17";
    filter += "|Ole Private Data|Object Descriptor|Link Source Descriptor";
    filter += "|HTML Format|Rich Text Format|XML Spreadsheet|";
    return filter;
}

// In registration order: a group node comes before the settings beneath it, because a name that
// already exists as a node of the tree cannot be registered.
std::vector<Row> settingsTable()
{
    const Life A = Life::Active;
    const Life D = Life::Deprecated;
    return {
        {"Properties.Network.ParseCommandLine", "0", NOT_SAVED, IMMUTABLE, A, ""},
        {"IsDisconnectWarningEnabled", "0", NOT_SAVED, MUTABLE, A, ""},
        {"IsMenubarEnabled", "1", NOT_SAVED, MUTABLE, A, ""},
        {"UseLegacyBorderButton", "0", NOT_SAVED, MUTABLE, A, ""},
        {"Borderless.LimitToLocalSpace", "1", NOT_SAVED, MUTABLE, A, ""},
        {"IsBordersEnabled", "1", SAVED, MUTABLE, A, ""},
        {"WindowMode", "windowed", SAVED, MUTABLE, A, ""},
        {"IsAutoLaunchOnMacEnabled", "1", SAVED, MUTABLE, A, ""},
        {"IsScalingEnabled", "0", SAVED, MUTABLE, A, ""},
        {"ScalingMode", "isotropic", NOT_SAVED, MUTABLE, A, ""},
        {"IsSnapEnabled", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Directory", "directory.txt", NOT_SAVED, MUTABLE, A, ""},
        {"RecentSenders", "", SAVED, MUTABLE, A, ""},
        {"ConnectionWarningColor", "0x80b40000", NOT_SAVED, MUTABLE, A, ""},
        {"MaxImageUpdateRequests", "4", NOT_SAVED, MUTABLE, A, ""},
        {"ParentProcessId", "0", NOT_SAVED, MUTABLE, A, ""},
        {"IsMouseSyncEnabled", "1", NOT_SAVED, MUTABLE, A, ""},
        {"MaxSenderListSize", "5", NOT_SAVED, MUTABLE, A, ""},
        {"EnableLegacySecurity", "0", NOT_SAVED, MUTABLE, A, ""},
        {"EnableSurvey", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Ui.Toolbar.AnimationDuration", "300", NOT_SAVED, MUTABLE, A, ""},
        {"Ui.Toolbar.HideDelay", "800", NOT_SAVED, MUTABLE, A, ""},
        {"Ui.Toolbar.ShowDelay", "600", NOT_SAVED, MUTABLE, A, ""},
        {"Ui.Toolbar.ActivationAreaHeight", "20", NOT_SAVED, MUTABLE, A, ""},
        {"Test.ShowTouchControls", "0", NOT_SAVED, MUTABLE, A, ""},
        {"IsAlwaysPromptCredentialsEnabled", "0", SAVED, MUTABLE, A, ""},
        {"IsMatchReceiverResolutionEnabled", "0", SAVED, MUTABLE, A, ""},
        {"AutoHideMenuAndDock", "1", SAVED, MUTABLE, A, ""},
        {"UseDisplayProperties", "0", SAVED, MUTABLE, A, ""},
        {"Audio", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Audio.IsEnabled", "1", SAVED, MUTABLE, A, ""},
        {"Audio.IsInStereo", "1", SAVED, MUTABLE, A, ""},
        {"Audio.IsFollowsFocusEnabled", "0", SAVED, MUTABLE, A, ""},
        {"Audio.Quality", "1", SAVED, MUTABLE, A, ""},
        {"Audio.Linux.DeviceName", "default", NOT_SAVED, MUTABLE, A, ""},
        {"Audio.Linux.RecorderApi", "pulse", NOT_SAVED, MUTABLE, A, ""},
        {"Audio.Linux.IsVolumeMonitorEnabled", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Mic", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Mic.IsEnabled", "0", SAVED, MUTABLE, A, ""},
        {"Usb", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Usb.IsEnabled", "1", SAVED, MUTABLE, A, ""},
        {"Usb.ActiveSession", "0", SAVED, MUTABLE, A, ""},
        {"IsInputMethodForPasswordFieldEnabled", "0", NOT_SAVED, MUTABLE, A, ""},
        {"Network.Timeout", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Network.Timeout.IsGuiEnabled", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Network.Timeout.Error", "30000", SAVED, MUTABLE, A, ""},
        {"Network.Timeout.Warning", "2000", SAVED, MUTABLE, A, ""},
        {"Network.Timeout.Dialog", "15000", SAVED, MUTABLE, A, ""},
        // Shown and kept by the network page; no connection goes through a proxy.
        {"Network.ProxyEnabled", "0", SAVED, MUTABLE, A, ""},
        {"Network.ProxyAddress", "", SAVED, MUTABLE, A, ""},
        {"Network.ProxyPort", "", SAVED, MUTABLE, A, ""},
        {"Network.Port", "42966", NOT_SAVED, MUTABLE, A, ""},
        {"Network.TavixSwiftlane.Enabled", "1", SAVED, MUTABLE, A, ""},
        {"Network.TavixSwiftlane.Available", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Network.TavixSwiftlane.VessaUdpTargetLossRate", "4", NOT_SAVED, MUTABLE, A, ""},
        {"Network.TavixSwiftlane.VessaUdpMode", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Network.TavixSwiftlane.VessaUdpCongestionControlAlgorithm", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Network.Certificate.VerificationPolicy", "Prompt", SAVED, MUTABLE, A, ""},
        {"Network.CertificateVerification.CA.Path", "", SAVED, MUTABLE, A, ""},
        {"Network.CertificateVerification.CA.Location", "CurrentUser", SAVED, MUTABLE, A, ""},
        {"Network.CertificateVerification.MaxChainSize", "4", SAVED, MUTABLE, A, ""},
        {"Network.CertificateVerification.CheckName", "1", SAVED, MUTABLE, A, ""},
        {"Smartcard.IsEnabled", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Smartcard.LogProtocol", "0", NOT_SAVED, MUTABLE, A, ""},
        {"Hotkeys", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Hotkeys.IsSetupModeEnabled", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Hotkeys.IsGameModeEnabled", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Hotkeys.SetupModeSequence", "LShift Down, Space Down, Space Up", SAVED, MUTABLE, A, ""},
        {"Hotkeys.IsSendCtrlAltEndAsCtrlAltDeleteEnabled", "1", SAVED, MUTABLE, A, ""},
        {"Hotkeys.IsSendFirstKeyInSequenceEnabled", "0", SAVED, MUTABLE, A, ""},
        {"Hotkeys.IsKeyRepeatEnabled", "0", SAVED, MUTABLE, A, ""},
        {"Hotkeys.IsCtrlAltDeletePassThroughEnabled", "0", NOT_SAVED, MUTABLE, A, ""},
        {"Hotkeys.IsViewportScrollerEnabled", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Clipboard", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Clipboard.IsEnabled", "1", SAVED, MUTABLE, A, ""},
        {"Clipboard.FilterString", clipboardFilter(), NOT_SAVED, MUTABLE, A, ""},
        {"Log", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Log.IsFileLoggerEnabled", "1", SAVED, MUTABLE, A, ""},
        {"Log.Level", "DEBUG", SAVED, MUTABLE, A, ""},
        {"Log.Filename", Globals::LOG_PATH + Globals::LOG_FILE, SAVED, MUTABLE, A, ""},
        {"Log.MaxFileSize", "5120", SAVED, MUTABLE, A, ""},
        {"Stats", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Stats.IsColorizerEnabled", "0", NOT_SAVED, IMMUTABLE, A, ""},
        {"Stats.IsUpdateVisualizerEnabled", "0", NOT_SAVED, MUTABLE, A, ""},
        {"AuthenticatorId", "Default", NOT_SAVED, MUTABLE, A, ""},
        {"Gestures.Configuration.ConfigFilePath", "Tavix/Vordaware", NOT_SAVED, MUTABLE, A, ""},
        {"Gestures.VirtualMouse.IsTutorialEnabled", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Pen.EventRate", "0", NOT_SAVED, MUTABLE, A, ""},
        {"Pen.ForcedRemoting", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Pen.IsDisabled", "0", NOT_SAVED, MUTABLE, A, ""},
        {"ImageCodec", "1", NOT_SAVED, MUTABLE, A, ""},
        {"ImageCodec.Quality", "65", SAVED, MUTABLE, A, ""},
        {"ImageCodec.IsBoostEnabled", "1", SAVED, MUTABLE, A, ""},
        {"ImageCodec.IsH264Enabled", "0", SAVED, MUTABLE, A, ""},
        {"ImageCodec.UseGPU", "1", NOT_SAVED, MUTABLE, A, ""},
        {"ImageCodec.DecodePipeline.Threads", "0", NOT_SAVED, MUTABLE, D, ""},
        {"ImageCodec.Decode.UseMFX", "1", NOT_SAVED, MUTABLE, D, ""},
        {"ImageCodec.AVC.FrameRate", "30", NOT_SAVED, MUTABLE, A, ""},
        {"ImageCodec.AVC.MaxFrameRate", "60", NOT_SAVED, MUTABLE, A, ""},
        {"ImageCodec.AVC.MinFrameRate", "10", NOT_SAVED, MUTABLE, A, ""},
        {"ImageCodec.AVC.isDynamicAdjustmentEnabled", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Decoder.ThreadPoolSize", "0", NOT_SAVED, MUTABLE, D, "Video.Decoders.Tavix.Threads"},
        {"IsMorvelMonitorEnabled", "0", NOT_SAVED, MUTABLE, D, ""},
        {"Experience", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Experience.Mode", OrvCore::CommonGlobals::FIXED_IMAGE_QUALITY, SAVED, MUTABLE, A, ""},
        {"Experience.MinImageQuality", "20", SAVED, MUTABLE, A, ""},
        {"Experience.MinUpdateRate", "30", SAVED, MUTABLE, A, ""},
        {"Experience.PreferredRenderer", "D3D OpenGL Bitmap", NOT_SAVED, MUTABLE, A, ""},
        {"Experience.Renderer.AllowHybrid", "Bitmap", NOT_SAVED, MUTABLE, A, ""},
        {"Experience.Renderer.D3D.VendorID", "0", NOT_SAVED, MUTABLE, A, ""},
        {"Experience.Renderer.Vsync", "0", NOT_SAVED, MUTABLE, A, ""},
        {"Experience.Renderer.Compositor.MaxRenderRate", "500", NOT_SAVED, MUTABLE, A, ""},
        {"IsGlobalImageUpdateMutable", "1", NOT_SAVED, MUTABLE, D, ""},
        {"IsGlobalImageUpdateEnabled", "1", NOT_SAVED, MUTABLE, D, ""},
        {"Legacy.Video.AllowOverride", "DisplayStream MediaStream", NOT_SAVED, MUTABLE, A, ""},
        {"Legacy.Video.OverrideInstalled", "0", NOT_SAVED, MUTABLE, A, ""},
        {"Legacy.Video.DisplayStream.PreferredCodecOrder", "Tavix3 Tavix2 JPEGLS1 RAW", NOT_SAVED, MUTABLE, A, ""},
        {"Touch.IsNoDelayModeEnabled", "0", NOT_SAVED, MUTABLE, A, ""},
        {"Session.NumSessions", "10", NOT_SAVED, MUTABLE, A, ""},
        {"Compatibility.IsReparentWorkaroundEnabled", "0", NOT_SAVED, MUTABLE, A, ""},
        {"IsSendCtrlLeftMouseClickAsRightMouseClickEnabled", "0", NOT_SAVED, MUTABLE, A, ""},
        {"KeyboardMapMode", "0", NOT_SAVED, MUTABLE, A, ""},
        {"EnableHighDPIScaling", "1", NOT_SAVED, MUTABLE, A, ""},
        {"IsQtWacomInjectionEnabled", "1", NOT_SAVED, MUTABLE, A, ""},
        {"Internal.MouseEventsSinceLastTabletEvent", "20", NOT_SAVED, MUTABLE, A, ""},
        // The key of saved "XOR" passwords, a setting so that a site can choose its own; the
        // administrator's file sets and locks it. Its name marks it secret: it is never logged,
        // listed or saved.
        {"Security.PasswordScramblerKey", Cxx::Internal::toString<int>()(Utilities::kDefaultScramblerKey), NOT_SAVED,
         MUTABLE, A, ""},
    };
}

} // namespace

void UserProperties::registerTable()
{
    for (const Row& row : settingsTable()) {
        if (row.life == Life::Deprecated) {
            add(row.key, row.defaultValue, PropertyState(PropertyState::Deprecated, 22, 2, 0, row.replacement),
                row.saved, row.isMutable, Utilities::IProperty::DEFAULT);
        } else {
            add(row.key, row.defaultValue, row.saved, row.isMutable, Utilities::IProperty::DEFAULT);
        }
    }
}

} // namespace Receiver
