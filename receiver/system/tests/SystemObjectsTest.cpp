#include "receiver/system/IConsoleStateAccessor.h"
#include "receiver/system/TouchPreference.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "crestal/CrestalRegistry.h"
#include "utilities/CMutex/IntrusiveRefCount.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class SystemObjectsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        PropertiesGlobalAccessor::ClearInstance();
        Crestal::CrestalRegistry::instance()->clear();
    }

    void installSetting(const std::string& value)
    {
        PropertyInfo info;
        info.name = "Touch.IsNoDelayModeEnabled";
        info.value = value;
        m_properties =
            std::make_shared<Utilities::PropertiesSystem>("Telvane", std::initializer_list<PropertyInfo>{info});
        PropertiesGlobalAccessor::Initialize(m_properties);
    }

    std::shared_ptr<Utilities::PropertiesSystem> m_properties;
};

TEST_F(SystemObjectsTest, NoDelayModeIsReadOnceAtConstruction)
{
    const struct {
        const char* value;
        bool enabled;
    } cases[] = {{"1", true}, {"true", true}, {"TRUE", true}, {"0", false}, {"", false}, {"yes", false}};
    for (const auto& c : cases) {
        installSetting(c.value);
        Receiver::TouchPreference preference;
        EXPECT_EQ(preference.isNoDelayModeEnabled(), c.enabled) << c.value;
        EXPECT_FALSE(preference.isTouchCapable());
        m_properties->setPropertyValue("Touch.IsNoDelayModeEnabled", c.enabled ? "0" : "1", Utilities::IProperty::CODE);
        EXPECT_EQ(preference.isNoDelayModeEnabled(), c.enabled) << "later changes do not reach it";
    }
}

TEST_F(SystemObjectsTest, MissingSettingReadsAsOffWithAReason)
{
    Utilities::Testing::LogCapture log;
    Receiver::TouchPreference preference;
    EXPECT_FALSE(preference.isNoDelayModeEnabled());
    EXPECT_TRUE(log.anyLineHolds("Touch.IsNoDelayModeEnabled unavailable"));
}

TEST_F(SystemObjectsTest, TouchPreferenceIsFoundThroughTheRegistry)
{
    installSetting("1");
    const auto made = Receiver::TouchPreference::create(new Receiver::TouchPreference());
    const auto found = Crestal::CrestalRegistry::instance()->get<Receiver::TouchPreference>("TouchPreference");
    EXPECT_EQ(made, found);
    EXPECT_TRUE(found->isNoDelayModeEnabled());
}

class FakeConsoleState : public Utilities::IConsoleState, public Utilities::IntrusiveRefCount {
public:
    bool isMicrophoneAllowed() const override { return true; }
};

TEST_F(SystemObjectsTest, ConsoleStateAccessorKeepsTheFirstRegisteredState)
{
    Utilities::IConsoleStatePtr first(new FakeConsoleState);
    Utilities::IConsoleStatePtr second(new FakeConsoleState);
    auto accessor = Utilities::IConsoleStateAccessor::create(first);
    EXPECT_EQ(Utilities::IConsoleStateAccessor::create(second), accessor);
    EXPECT_EQ(accessor->getConsoleState(), first);
    EXPECT_EQ(second->refCount(), 1) << "the discarded accessor released its reference";
    const int before = first->refCount();
    {
        Utilities::IConsoleStatePtr more = accessor->getConsoleState();
        EXPECT_EQ(first->refCount(), before + 1);
    }
    accessor.reset();
    Crestal::CrestalRegistry::instance()->clear();
    EXPECT_EQ(first->refCount(), before - 1) << "destruction releases the held reference";
}

TEST_F(SystemObjectsTest, EmptyStateGivesAnEmptyPointer)
{
    EXPECT_FALSE(Utilities::IConsoleStateAccessor::create(Utilities::IConsoleStatePtr())->getConsoleState());
}

} // namespace
