#include "Properties/PropertiesSystem.h"
#include "Properties/Property.h"
#include "Properties/PropertyTrackerManager.h"
#include "Properties/PropertyTrackerRegistration.h"
#include "Properties/TPropertyChangeTracker.h"
#include "Properties/testing/LogCapture.h"

#include "core/LegacyProtocol/ImageCodec.h"

#include <gtest/gtest.h>

using Utilities::IProperty;
using Utilities::PropertiesSystem;
using Utilities::PropertyTrackerManager;
using Utilities::PropertyTrackerRegistration;

namespace {

std::shared_ptr<TPropertyChangeTracker<std::string>> nullTracker(const std::string& id)
{
    return std::make_shared<TPropertyChangeTracker<std::string>>(nullptr, id);
}

class TrackerRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PropertyInfo info;
        info.name = "Codec";
        info.value = "RAW";
        m_system.registerProperty(info, IProperty::DEFAULT);
        m_property = m_system.getProperty("Codec");
    }

    PropertiesSystem m_system{"Telvane"};
    std::shared_ptr<IProperty> m_property;
};

TEST_F(TrackerRegistrationTest, ValueCallbackGetsTheConvertedValue)
{
    std::vector<LegacyProtocol::ImageCodec> codecs;
    std::vector<int> numbers;
    std::vector<bool> flags;
    std::vector<std::string> texts;
    auto codec =
        m_system.registerForChanges("Codec", std::make_shared<TPropertyChangeTracker<LegacyProtocol::ImageCodec>>(
                                                 [&](LegacyProtocol::ImageCodec c) { codecs.push_back(c); }, "codec"));
    const auto number = m_system.registerForChanges(
        "Codec", std::make_shared<TPropertyChangeTracker<int>>([&](int n) { numbers.push_back(n); }, "number"));
    const auto flag = m_system.registerForChanges(
        "Codec", std::make_shared<TPropertyChangeTracker<bool>>([&](bool b) { flags.push_back(b); }, "flag"));
    const auto text =
        m_system.registerForChanges("Telvane.Codec", std::make_shared<TPropertyChangeTracker<std::string>>(
                                                         [&](const std::string& t) { texts.push_back(t); }, "text"));

    m_system.setPropertyValue("Codec", "Tavix3", IProperty::CODE);
    m_system.setPropertyValue("Codec", "JPEGLS1", IProperty::CODE);
    EXPECT_EQ(codecs, (std::vector<LegacyProtocol::ImageCodec>{LegacyProtocol::Tavix3, LegacyProtocol::JPEGLS1}));
    EXPECT_EQ(numbers, (std::vector<int>{0, 0})) << "a text that is no number passes zero";
    EXPECT_EQ(flags, (std::vector<bool>{false, false}));
    EXPECT_EQ(texts, (std::vector<std::string>{"Tavix3", "JPEGLS1"}));

    {
        // The codec tracker cannot convert 42: its error ends the change, so the trackers after it
        // in id order ("flag", "number", "text") are not called; setting by name logs the error.
        LogCapture log;
        EXPECT_NO_THROW(m_system.setPropertyValue("Codec", "42", IProperty::CODE));
        EXPECT_TRUE(log.anyLineHolds("WARN  - "));
        EXPECT_FALSE(log.anyLineHolds("Tracker[codec] failed"));
        EXPECT_ANY_THROW(m_system.getProperty("Codec")->setValue("43", IProperty::CODE));
    }
    EXPECT_EQ(m_system.getPropertyValue("Codec"), "43");
    // Without the codec tracker the others see every change.
    codec.reset();
    EXPECT_EQ(numbers.back(), 0);
    EXPECT_EQ(texts.back(), "JPEGLS1");
    m_system.setPropertyValue("Codec", "TRUE", IProperty::CODE);
    EXPECT_TRUE(flags.back());
}

TEST_F(TrackerRegistrationTest, EmptyCallbacksIgnoreTheirKindOfChange)
{
    std::vector<std::string> calls;
    const auto valueOnly =
        m_system.registerForChanges("Codec", std::make_shared<TPropertyChangeTracker<std::string>>(
                                                 [&](const std::string& v) { calls.push_back("value " + v); }, "v"));
    const auto mutableOnly = m_system.registerForChanges(
        "Codec", std::make_shared<TPropertyChangeTracker<std::string>>(
                     nullptr, "m", [&](bool m) { calls.push_back(std::string("mutable ") + (m ? "1" : "0")); }));
    m_system.setPropertyValue("Codec", "Tavix2", IProperty::CODE);
    m_system.setPropertyValue("Codec.IsMutable", "0", IProperty::CODE);
    EXPECT_EQ(calls, (std::vector<std::string>{"value Tavix2", "mutable 0"}));
}

TEST_F(TrackerRegistrationTest, RegistrationInstallsUntilReleased)
{
    auto registration = std::make_shared<PropertyTrackerRegistration>(m_property, nullTracker("T"));
    EXPECT_TRUE(m_property->isTrackerInstalled("T"));
    EXPECT_EQ(registration->id(), "T");
    EXPECT_EQ(registration->propertyId(), "Telvane.Codec");
    registration.reset();
    EXPECT_FALSE(m_property->isTrackerInstalled("T"));

    EXPECT_THROW(PropertyTrackerRegistration(m_property, nullptr), Utilities::Exception);
    EXPECT_THROW(PropertyTrackerRegistration(m_property, nullTracker("")), Utilities::Exception);
}

TEST_F(TrackerRegistrationTest, RegistrationOutlivingItsPropertyDoesNothing)
{
    PropertyInfo info;
    info.name = "Telvane.Gone";
    auto property = std::make_shared<Utilities::Property>(&m_system, info, IProperty::DEFAULT);
    auto registration = std::make_shared<PropertyTrackerRegistration>(property, nullTracker("T"));
    property.reset();
    EXPECT_NO_THROW(registration.reset());

    PropertyTrackerRegistration late(std::weak_ptr<IProperty>(), nullTracker("T"));
    EXPECT_EQ(late.propertyId(), "");
    EXPECT_EQ(late.id(), "T");
}

TEST_F(TrackerRegistrationTest, ManagerKeepsOneRegistrationPerProperty)
{
    PropertyTrackerManager manager;
    manager += std::make_shared<PropertyTrackerRegistration>(m_property, nullTracker("first"));
    manager += std::make_shared<PropertyTrackerRegistration>(m_property, nullTracker("second"));
    EXPECT_EQ(manager.size(), 1u);
    EXPECT_FALSE(m_property->isTrackerInstalled("first"));
    EXPECT_TRUE(m_property->isTrackerInstalled("second"));

    // The same id again: the newer tracker replaced the older one on the property, and letting the
    // older registration go must not take the newer tracker with it.
    auto newer = nullTracker("second");
    manager += std::make_shared<PropertyTrackerRegistration>(m_property, newer);
    EXPECT_EQ(m_property->getTracker("second"), newer);

    auto older = std::make_shared<PropertyTrackerRegistration>(m_property, nullTracker("shared"));
    auto newerShared = nullTracker("shared");
    auto second = std::make_shared<PropertyTrackerRegistration>(m_property, newerShared);
    older.reset();
    EXPECT_EQ(m_property->getTracker("shared"), newerShared);
    second.reset();
    EXPECT_FALSE(m_property->isTrackerInstalled("shared"));

    {
        PropertyTrackerManager scoped;
        scoped += std::make_shared<PropertyTrackerRegistration>(m_property, nullTracker("scoped"));
        EXPECT_TRUE(m_property->isTrackerInstalled("scoped"));
    }
    EXPECT_FALSE(m_property->isTrackerInstalled("scoped"));
}

} // namespace
