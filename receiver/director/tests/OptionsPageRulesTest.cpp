// The settings pages of the real control panel as the real director and its handlers leave them at
// activation: a control whose handler decides its state by a rule of its own (no session lossy, the
// playback box unchecked) follows that rule, not only its setting's lock.
#include "receiver/director/UIDirector.h"
#include "receiver/shell/testing/IdleApplication.h"
#include "receiver/view/testing/FakeViewParts.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "crestal/CrestalRegistry.h"
#include "receiver/ui/controlpanel/Ui_OptionsWidget.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

struct PageRuleCase {
    const char* name;
    // The sessions the director starts with: none as in directory and embedded mode, one as in
    // the ordinary mode (idle, so without a codec: counted as lossy).
    int sessions;
    std::map<std::string, std::string> stored;
    // Object names of the controls on the settings pages and whether each is enabled.
    std::map<std::string, bool> enabled;
};

void PrintTo(const PageRuleCase& row, std::ostream* out)
{
    *out << row.name;
}

class OptionsPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        Receiver::Testing::registerTouchPreference(false);
        PropertiesGlobalAccessor::Initialize(m_table);
    }
    void TearDown() override
    {
        m_director.reset();
        QCoreApplication::sendPostedEvents();
        Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
        PropertiesGlobalAccessor::ClearInstance();
    }

    Receiver::ZqMainUI& activate(const std::map<std::string, std::string>& stored, int sessions = 1)
    {
        for (const auto& entry : stored) {
            m_table->setPropertyValue(entry.first, entry.second, Utilities::IProperty::CODE);
        }
        QCoreApplication::sendPostedEvents();
        m_director = std::make_unique<Receiver::UIDirector>(sessions, nullptr, &m_application, false, nullptr);
        m_director->activate();
        QCoreApplication::sendPostedEvents();
        return *m_director->controlPanel();
    }

    QWidget* control(const std::string& name) const
    {
        return m_director->controlPanel()->optionsWidget()->findChild<QWidget*>(QString::fromStdString(name));
    }

    std::shared_ptr<Receiver::UserProperties> m_table = std::make_shared<Receiver::UserProperties>();
    ShellTesting::IdleApplication m_application;
    std::unique_ptr<Receiver::UIDirector> m_director;
};

class OptionsPageRulesTest : public OptionsPagesTest, public ::testing::WithParamInterface<PageRuleCase> {};

TEST_P(OptionsPageRulesTest, EachControlFollowsItsHandlersRuleAtActivation)
{
    activate(GetParam().stored, GetParam().sessions);
    for (const auto& expected : GetParam().enabled) {
        QWidget* widget = control(expected.first);
        ASSERT_NE(widget, nullptr) << expected.first;
        EXPECT_EQ(widget->isEnabled(), expected.second) << expected.first;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, OptionsPageRulesTest,
    ::testing::Values(
        // With no session no codec is lossy: the quality the person would choose has nothing to act on.
        PageRuleCase{"NoSessionKeepsTheExperienceControlsDisabled",
                     0,
                     {},
                     {{"adjustImageQualityCheckBox", false},
                      {"boostCheckBox", false},
                      {"fixedQualitySlider", false},
                      {"fixedQualityTextLabel", false}}},
        PageRuleCase{"AnUnlockedExperienceStillWaitsForALossySession",
                     0,
                     {{"Experience.IsMutable", "1"}, {"ImageCodec.IsMutable", "1"}, {"Experience.Mode.IsMutable", "1"}},
                     {{"adjustImageQualityCheckBox", false}, {"boostCheckBox", false}, {"fixedQualitySlider", false}}},
        PageRuleCase{"AnIdleSessionWithoutACodecCountsAsLossy",
                     1,
                     {},
                     {{"adjustImageQualityCheckBox", true}, {"boostCheckBox", true}, {"fixedQualitySlider", true}}},
        PageRuleCase{"ALockedExperienceKeepsTheControlsDisabledBesideALossySession",
                     1,
                     {{"Experience.IsMutable", "0"}},
                     {{"adjustImageQualityCheckBox", false}, {"boostCheckBox", false}}},
        // Stereo and quality belong to the playback; while it is off they are off with their label.
        PageRuleCase{"PlaybackOffDisablesStereoAndQualityWithTheirLabel",
                     1,
                     {{"Audio.IsEnabled", "0"}},
                     {{"audioSenderCheckBox", true},
                      {"audioStereoCheckBox", false},
                      {"audioQualityComboBox", false},
                      {"audioQualityTextLabel", false}}},
        PageRuleCase{"PlaybackOnEnablesStereoAndQualityWithTheirLabel",
                     1,
                     {{"Audio.IsEnabled", "1"}},
                     {{"audioSenderCheckBox", true},
                      {"audioStereoCheckBox", true},
                      {"audioQualityComboBox", true},
                      {"audioQualityTextLabel", true}}},
        PageRuleCase{"ALockedStereoStaysDisabledWhilePlaybackIsOn",
                     1,
                     {{"Audio.IsEnabled", "1"}, {"Audio.IsInStereo.IsMutable", "0"}},
                     {{"audioStereoCheckBox", false}, {"audioQualityComboBox", true}}}),
    [](const ::testing::TestParamInfo<PageRuleCase>& info) { return std::string(info.param.name); });

struct MicTipCase {
    const char* name;
    const char* stored;
    const char* tooltip;
};

void PrintTo(const MicTipCase& row, std::ostream* out)
{
    *out << row.name;
}

class MicrophoneTooltipTest : public OptionsPagesTest, public ::testing::WithParamInterface<MicTipCase> {};

TEST_P(MicrophoneTooltipTest, TheMicrophoneBoxSaysWhatAClickDoes)
{
    Receiver::ZqMainUI& panel = activate({{"Mic.IsEnabled", GetParam().stored}});
    EXPECT_EQ(panel.optionsForm()->micSenderCheckBox->isChecked(), std::string(GetParam().stored) == "1");
    EXPECT_EQ(panel.optionsForm()->micSenderCheckBox->toolTip().toStdString(), GetParam().tooltip);
}

INSTANTIATE_TEST_SUITE_P(Pages, MicrophoneTooltipTest,
                         ::testing::Values(MicTipCase{"On", "1", "Click to disable microphone"},
                                           MicTipCase{"Off", "0", "Click to enable microphone"}),
                         [](const ::testing::TestParamInfo<MicTipCase>& info) { return std::string(info.param.name); });

// The image-codec switch's own slot ignores the value it is handed and follows the stored lock.
TEST_F(OptionsPagesTest, TheImageCodecSwitchsSlotFollowsTheStoredLock)
{
    Receiver::ZqMainUI& panel = activate({{"ImageCodec.IsMutable", "1"}});
    QWidget* compression = panel.optionsForm()->reduceBandwidthCheckBox;
    ASSERT_TRUE(compression->isEnabled());
    panel.setImageCodecMutableChangesEnabled(false);
    ASSERT_FALSE(compression->isEnabled());

    ASSERT_TRUE(QMetaObject::invokeMethod(m_director->getImageCodecIsMutableHandler(), "slotEnableUi",
                                          Qt::DirectConnection, Q_ARG(bool, false)));
    EXPECT_TRUE(compression->isEnabled());
}

} // namespace
