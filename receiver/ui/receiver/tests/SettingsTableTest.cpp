#include "receiver/globals/Globals.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/PropertiesSystem.h"

#include <gtest/gtest.h>

#include <set>

using Receiver::UserProperties;
using Utilities::IProperty;

namespace {

enum Kind { Group, Bool, Int, Hex, Text };
enum Saved { NotSaved, IsSaved };
enum Lock { Mutable, Immutable };
enum Life { Active, Deprecated };

struct Row {
    const char* key;
    std::string defaultValue;
    Kind kind;
    Saved saved;
    Lock lock;
    Life life;
    const char* replacement;
};

const std::string CLIPBOARD_FILTER = "|1|7|8|13|16|17|Ole Private Data|Object Descriptor|Link Source Descriptor"
                                     "|HTML Format|Rich Text Format|XML Spreadsheet|";

// The receiver's settings as the product defines them, written out independently of the code.
std::vector<Row> expectedRows()
{
    return {
        {"IsDisconnectWarningEnabled", "0", Bool, NotSaved, Mutable, Active, ""},
        {"IsMenubarEnabled", "1", Bool, NotSaved, Mutable, Active, ""},
        {"UseLegacyBorderButton", "0", Bool, NotSaved, Mutable, Active, ""},
        {"IsBordersEnabled", "1", Bool, IsSaved, Mutable, Active, ""},
        {"WindowMode", "windowed", Text, IsSaved, Mutable, Active, ""},
        {"IsAutoLaunchOnMacEnabled", "1", Bool, IsSaved, Mutable, Active, ""},
        {"IsScalingEnabled", "0", Bool, IsSaved, Mutable, Active, ""},
        {"ScalingMode", "isotropic", Text, NotSaved, Mutable, Active, ""},
        {"IsSnapEnabled", "1", Bool, NotSaved, Mutable, Active, ""},
        {"Directory", "directory.txt", Text, NotSaved, Mutable, Active, ""},
        {"RecentSenders", "", Text, IsSaved, Mutable, Active, ""},
        {"ConnectionWarningColor", "0x80b40000", Hex, NotSaved, Mutable, Active, ""},
        {"MaxImageUpdateRequests", "4", Int, NotSaved, Mutable, Active, ""},
        {"ParentProcessId", "0", Int, NotSaved, Mutable, Active, ""},
        {"IsMouseSyncEnabled", "1", Bool, NotSaved, Mutable, Active, ""},
        {"MaxSenderListSize", "5", Int, NotSaved, Mutable, Active, ""},
        {"EnableLegacySecurity", "0", Bool, NotSaved, Mutable, Active, ""},
        {"EnableSurvey", "1", Bool, NotSaved, Mutable, Active, ""},
        {"IsAlwaysPromptCredentialsEnabled", "0", Bool, IsSaved, Mutable, Active, ""},
        {"IsMatchReceiverResolutionEnabled", "0", Bool, IsSaved, Mutable, Active, ""},
        {"AutoHideMenuAndDock", "1", Bool, IsSaved, Mutable, Active, ""},
        {"UseDisplayProperties", "0", Bool, IsSaved, Mutable, Active, ""},
        {"IsInputMethodForPasswordFieldEnabled", "0", Bool, NotSaved, Mutable, Active, ""},
        {"AuthenticatorId", "Default", Text, NotSaved, Mutable, Active, ""},
        {"IsMorvelMonitorEnabled", "0", Bool, NotSaved, Mutable, Deprecated, ""},
        {"IsGlobalImageUpdateMutable", "1", Bool, NotSaved, Mutable, Deprecated, ""},
        {"IsGlobalImageUpdateEnabled", "1", Bool, NotSaved, Mutable, Deprecated, ""},
        {"IsSendCtrlLeftMouseClickAsRightMouseClickEnabled", "0", Bool, NotSaved, Mutable, Active, ""},
        {"KeyboardMapMode", "0", Int, NotSaved, Mutable, Active, ""},
        {"EnableHighDPIScaling", "1", Bool, NotSaved, Mutable, Active, ""},
        {"IsQtWacomInjectionEnabled", "1", Bool, NotSaved, Mutable, Active, ""},
        {"Network.Timeout", "1", Group, NotSaved, Mutable, Active, ""},
        {"Network.Timeout.IsGuiEnabled", "1", Bool, NotSaved, Mutable, Active, ""},
        {"Network.Timeout.Error", "30000", Int, IsSaved, Mutable, Active, ""},
        {"Network.Timeout.Warning", "2000", Int, IsSaved, Mutable, Active, ""},
        {"Network.Timeout.Dialog", "15000", Int, IsSaved, Mutable, Active, ""},
        {"Network.ProxyEnabled", "0", Bool, IsSaved, Mutable, Active, ""},
        {"Network.ProxyAddress", "", Text, IsSaved, Mutable, Active, ""},
        {"Network.ProxyPort", "", Text, IsSaved, Mutable, Active, ""},
        {"Network.Port", "42966", Int, NotSaved, Mutable, Active, ""},
        {"Network.TavixSwiftlane.Enabled", "1", Bool, IsSaved, Mutable, Active, ""},
        {"Network.TavixSwiftlane.Available", "1", Bool, NotSaved, Mutable, Active, ""},
        {"Network.TavixSwiftlane.VessaUdpTargetLossRate", "4", Int, NotSaved, Mutable, Active, ""},
        {"Network.TavixSwiftlane.VessaUdpMode", "1", Int, NotSaved, Mutable, Active, ""},
        {"Network.TavixSwiftlane.VessaUdpCongestionControlAlgorithm", "1", Int, NotSaved, Mutable, Active, ""},
        {"Network.Certificate.VerificationPolicy", "Prompt", Text, IsSaved, Mutable, Active, ""},
        {"Network.CertificateVerification.CA.Path", "", Text, IsSaved, Mutable, Active, ""},
        {"Network.CertificateVerification.CA.Location", "CurrentUser", Text, IsSaved, Mutable, Active, ""},
        {"Network.CertificateVerification.MaxChainSize", "4", Int, IsSaved, Mutable, Active, ""},
        {"Network.CertificateVerification.CheckName", "1", Bool, IsSaved, Mutable, Active, ""},
        {"Audio", "1", Group, NotSaved, Mutable, Active, ""},
        {"Audio.IsEnabled", "1", Bool, IsSaved, Mutable, Active, ""},
        {"Audio.IsInStereo", "1", Bool, IsSaved, Mutable, Active, ""},
        {"Audio.IsFollowsFocusEnabled", "0", Bool, IsSaved, Mutable, Active, ""},
        {"Audio.Quality", "1", Int, IsSaved, Mutable, Active, ""},
        {"Audio.Linux.DeviceName", "default", Text, NotSaved, Mutable, Active, ""},
        {"Audio.Linux.RecorderApi", "pulse", Text, NotSaved, Mutable, Active, ""},
        {"Audio.Linux.IsVolumeMonitorEnabled", "1", Bool, NotSaved, Mutable, Active, ""},
        {"Mic", "1", Group, NotSaved, Mutable, Active, ""},
        {"Mic.IsEnabled", "0", Bool, IsSaved, Mutable, Active, ""},
        {"Usb", "1", Group, NotSaved, Mutable, Active, ""},
        {"Usb.IsEnabled", "1", Bool, IsSaved, Mutable, Active, ""},
        {"Usb.ActiveSession", "0", Int, IsSaved, Mutable, Active, ""},
        {"Smartcard.IsEnabled", "1", Bool, NotSaved, Mutable, Active, ""},
        {"Smartcard.LogProtocol", "0", Bool, NotSaved, Mutable, Active, ""},
        {"Hotkeys", "1", Group, NotSaved, Mutable, Active, ""},
        {"Hotkeys.IsSetupModeEnabled", "1", Bool, NotSaved, Mutable, Active, ""},
        {"Hotkeys.IsGameModeEnabled", "1", Bool, NotSaved, Mutable, Active, ""},
        {"Hotkeys.SetupModeSequence", "LShift Down, Space Down, Space Up", Text, IsSaved, Mutable, Active, ""},
        {"Hotkeys.IsSendCtrlAltEndAsCtrlAltDeleteEnabled", "1", Bool, IsSaved, Mutable, Active, ""},
        {"Hotkeys.IsSendFirstKeyInSequenceEnabled", "0", Bool, IsSaved, Mutable, Active, ""},
        {"Hotkeys.IsKeyRepeatEnabled", "0", Bool, IsSaved, Mutable, Active, ""},
        {"Hotkeys.IsCtrlAltDeletePassThroughEnabled", "0", Bool, NotSaved, Mutable, Active, ""},
        {"Hotkeys.IsViewportScrollerEnabled", "1", Bool, NotSaved, Mutable, Active, ""},
        {"Clipboard", "1", Group, NotSaved, Mutable, Active, ""},
        {"Clipboard.IsEnabled", "1", Bool, IsSaved, Mutable, Active, ""},
        {"Clipboard.FilterString", CLIPBOARD_FILTER, Text, NotSaved, Mutable, Active, ""},
        {"Log", "1", Group, NotSaved, Mutable, Active, ""},
        {"Log.IsFileLoggerEnabled", "1", Bool, IsSaved, Mutable, Active, ""},
        {"Log.Level", "DEBUG", Text, IsSaved, Mutable, Active, ""},
        {"Log.Filename", Receiver::Globals::LOG_PATH + "tl.log", Text, IsSaved, Mutable, Active, ""},
        {"Log.MaxFileSize", "5120", Int, IsSaved, Mutable, Active, ""},
        {"Stats", "1", Group, NotSaved, Mutable, Active, ""},
        {"Stats.IsColorizerEnabled", "0", Bool, NotSaved, Immutable, Active, ""},
        {"Stats.IsUpdateVisualizerEnabled", "0", Bool, NotSaved, Mutable, Active, ""},
        {"ImageCodec", "1", Group, NotSaved, Mutable, Active, ""},
        {"ImageCodec.Quality", "65", Int, IsSaved, Mutable, Active, ""},
        {"ImageCodec.IsBoostEnabled", "1", Bool, IsSaved, Mutable, Active, ""},
        {"ImageCodec.IsH264Enabled", "0", Bool, IsSaved, Mutable, Active, ""},
        {"ImageCodec.UseGPU", "1", Bool, NotSaved, Mutable, Active, ""},
        {"ImageCodec.DecodePipeline.Threads", "0", Int, NotSaved, Mutable, Deprecated, ""},
        {"ImageCodec.Decode.UseMFX", "1", Bool, NotSaved, Mutable, Deprecated, ""},
        {"ImageCodec.AVC.FrameRate", "30", Int, NotSaved, Mutable, Active, ""},
        {"ImageCodec.AVC.MaxFrameRate", "60", Int, NotSaved, Mutable, Active, ""},
        {"ImageCodec.AVC.MinFrameRate", "10", Int, NotSaved, Mutable, Active, ""},
        {"ImageCodec.AVC.isDynamicAdjustmentEnabled", "1", Bool, NotSaved, Mutable, Active, ""},
        {"Decoder.ThreadPoolSize", "0", Int, NotSaved, Mutable, Deprecated, "Video.Decoders.Tavix.Threads"},
        {"Experience", "1", Group, NotSaved, Mutable, Active, ""},
        {"Experience.Mode", "FixedImageQuality", Text, IsSaved, Mutable, Active, ""},
        {"Experience.MinImageQuality", "20", Int, IsSaved, Mutable, Active, ""},
        {"Experience.MinUpdateRate", "30", Int, IsSaved, Mutable, Active, ""},
        {"Experience.PreferredRenderer", "D3D OpenGL Bitmap", Text, NotSaved, Mutable, Active, ""},
        {"Experience.Renderer.AllowHybrid", "Bitmap", Text, NotSaved, Mutable, Active, ""},
        {"Experience.Renderer.D3D.VendorID", "0", Int, NotSaved, Mutable, Active, ""},
        {"Experience.Renderer.Vsync", "0", Bool, NotSaved, Mutable, Active, ""},
        {"Experience.Renderer.Compositor.MaxRenderRate", "500", Int, NotSaved, Mutable, Active, ""},
        {"Legacy.Video.AllowOverride", "DisplayStream MediaStream", Text, NotSaved, Mutable, Active, ""},
        {"Legacy.Video.OverrideInstalled", "0", Bool, NotSaved, Mutable, Active, ""},
        {"Legacy.Video.DisplayStream.PreferredCodecOrder", "Tavix3 Tavix2 JPEGLS1 RAW", Text, NotSaved, Mutable, Active,
         ""},
        {"Properties.Network.ParseCommandLine", "0", Bool, NotSaved, Immutable, Active, ""},
        {"Borderless.LimitToLocalSpace", "1", Bool, NotSaved, Mutable, Active, ""},
        {"Ui.Toolbar.AnimationDuration", "300", Int, NotSaved, Mutable, Active, ""},
        {"Ui.Toolbar.HideDelay", "800", Int, NotSaved, Mutable, Active, ""},
        {"Ui.Toolbar.ShowDelay", "600", Int, NotSaved, Mutable, Active, ""},
        {"Ui.Toolbar.ActivationAreaHeight", "20", Int, NotSaved, Mutable, Active, ""},
        {"Test.ShowTouchControls", "0", Bool, NotSaved, Mutable, Active, ""},
        {"Gestures.Configuration.ConfigFilePath", "Tavix/Vordaware", Text, NotSaved, Mutable, Active, ""},
        {"Gestures.VirtualMouse.IsTutorialEnabled", "1", Bool, NotSaved, Mutable, Active, ""},
        {"Pen.EventRate", "0", Int, NotSaved, Mutable, Active, ""},
        {"Pen.ForcedRemoting", "1", Bool, NotSaved, Mutable, Active, ""},
        {"Pen.IsDisabled", "0", Bool, NotSaved, Mutable, Active, ""},
        {"Touch.IsNoDelayModeEnabled", "0", Bool, NotSaved, Mutable, Active, ""},
        {"Session.NumSessions", "10", Int, NotSaved, Mutable, Active, ""},
        {"Compatibility.IsReparentWorkaroundEnabled", "0", Bool, NotSaved, Mutable, Active, ""},
        {"Internal.MouseEventsSinceLastTabletEvent", "20", Int, NotSaved, Mutable, Active, ""},
    };
}

// Added on top of the product table: the password scrambler key as a setting.
const Row SCRAMBLER_KEY_ROW = {"Security.PasswordScramblerKey", "92", Int, NotSaved, Mutable, Active, ""};

class SettingsTableTest : public ::testing::Test {
protected:
    void SetUp() override { SettingsTestEnvironment::prepare(); }
    UserProperties m_table;
};

void expectRow(const UserProperties& table, const Row& row)
{
    SCOPED_TRACE(row.key);
    const auto property = table.getQProperty(row.key);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->getName(), std::string("Telvane.") + row.key);
    EXPECT_EQ(property->getDefaultValue(), row.defaultValue);
    EXPECT_EQ(property->getValue(), row.defaultValue);
    EXPECT_EQ(property->getSource(), IProperty::DEFAULT);
    EXPECT_EQ(property->isSaved(), row.saved == IsSaved);
    EXPECT_EQ(property->isMutable(), row.lock == Mutable);
    const PropertyState state = property->getState();
    EXPECT_EQ(state.isDeprecated(), row.life == Deprecated);
    if (row.life == Deprecated) {
        EXPECT_EQ(state.getExpirationVersion(), "22.2.0");
    }
    EXPECT_EQ(state.replacement(), row.replacement);
    switch (row.kind) {
    case Group:
        EXPECT_EQ(row.defaultValue, "1");
        break;
    case Bool:
        EXPECT_TRUE(row.defaultValue == "0" || row.defaultValue == "1");
        break;
    case Int:
        EXPECT_EQ(std::to_string(property->getDefaultValueAs<int>()), row.defaultValue);
        break;
    case Hex:
        EXPECT_EQ(row.defaultValue.compare(0, 2, "0x"), 0);
        break;
    case Text:
        break;
    }
}

TEST_F(SettingsTableTest, EveryRowHasItsKeyDefaultSavedFlagMutabilityAndState)
{
    const auto rows = expectedRows();
    ASSERT_EQ(rows.size(), 125u);
    for (const auto& row : rows) {
        expectRow(m_table, row);
    }
    expectRow(m_table, SCRAMBLER_KEY_ROW);
}

TEST_F(SettingsTableTest, HoldsNoSettingBeyondTheTableAndTheNodesAboveIt)
{
    std::set<std::string> allowed = {"Telvane", "Telvane.Properties", "Telvane.Properties.AutomationApi",
                                     "Telvane." + std::string(AUTOMATION_API_RESTRICTED_PROPERTY)};
    auto rows = expectedRows();
    rows.push_back(SCRAMBLER_KEY_ROW);
    for (const auto& row : rows) {
        std::string name = std::string("Telvane.") + row.key;
        allowed.insert(name);
        for (auto dot = name.rfind('.'); dot != std::string::npos && dot > 7; dot = name.rfind('.', dot - 1)) {
            allowed.insert(name.substr(0, dot));
        }
    }
    for (const auto& entry : m_table.properties()) {
        EXPECT_TRUE(allowed.count(entry.first)) << entry.first;
    }
    EXPECT_EQ(m_table.getPropertyValue("Ui"), "1");
    EXPECT_EQ(m_table.getPropertyValue("Telvane.Audio"), "1");
}

TEST_F(SettingsTableTest, ExactlyTheSixDeprecatedRowsAreListedAsDeprecated)
{
    std::set<std::string> names;
    for (const auto& entry : m_table.getAllDeprecatedProperties()) {
        names.insert(entry.first);
    }
    EXPECT_EQ(names,
              (std::set<std::string>{"Telvane.Decoder.ThreadPoolSize", "Telvane.ImageCodec.Decode.UseMFX",
                                     "Telvane.ImageCodec.DecodePipeline.Threads", "Telvane.IsGlobalImageUpdateEnabled",
                                     "Telvane.IsGlobalImageUpdateMutable", "Telvane.IsMorvelMonitorEnabled"}));
}

TEST_F(SettingsTableTest, ImmutableRowsRefuseRestrictedSourcesAndGroupLocksCascade)
{
    m_table.setPropertyValue("Stats.IsColorizerEnabled", "1", IProperty::USER_INTERACTION);
    EXPECT_EQ(m_table.getPropertyValue("Stats.IsColorizerEnabled"), "0");
    EXPECT_EQ(m_table.getPropertyValue("Stats.IsColorizerEnabled.IsMutable"), "0");
    m_table.setPropertyValue("Properties.Network.ParseCommandLine", "1", IProperty::COMMANDLINE);
    EXPECT_EQ(m_table.getPropertyValue("Properties.Network.ParseCommandLine"), "0");

    m_table.setPropertyValue("Audio.IsMutable", "0", IProperty::ADMIN_CONFIG);
    for (const char* key : {"Audio.IsEnabled", "Audio.Quality", "Audio.Linux.DeviceName"}) {
        EXPECT_EQ(m_table.getPropertyValue(std::string(key) + ".IsMutable"), "0") << key;
    }
    m_table.setPropertyValue("Audio.IsEnabled", "0", IProperty::USER_INTERACTION);
    EXPECT_EQ(m_table.getPropertyValue("Audio.IsEnabled"), "1");
    m_table.setPropertyValue("Audio.IsMutable", "1", IProperty::ADMIN_CONFIG);
    EXPECT_EQ(m_table.getPropertyValue("Audio.IsEnabled.IsMutable"), "1");
    EXPECT_EQ(m_table.getPropertyValue("Mic.IsEnabled.IsMutable"), "1");
}

} // namespace
