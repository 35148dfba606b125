#include "Properties/PropertyFilters.h"
#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/PropertyAdapter.h"
#include "Properties/TPropertyChangeTracker.h"
#include "Properties/testing/LogCapture.h"

#include <gtest/gtest.h>

using Utilities::IProperties;
using Utilities::IProperty;
using Utilities::PropertiesSystem;

namespace {

PropertyInfo info(const std::string& name, bool deprecated = false, bool isMutable = true)
{
    PropertyInfo record;
    record.name = name;
    record.value = "v";
    record.isMutable = isMutable;
    if (deprecated) {
        record.state = PropertyState(PropertyState::Deprecated, 2, 0, 0, "");
    }
    return record;
}

std::vector<std::string> names(const IProperties::PropertyList& list)
{
    std::vector<std::string> out;
    for (const auto& property : list) {
        out.push_back(property->getName());
    }
    return out;
}

class PropertyFiltersTest : public ::testing::Test {
protected:
    PropertyFiltersTest()
    {
        for (const char* name : {"Network.Port", "NetworkX", "Network.Old", "Log.Level", "Log.Legacy", "Apple"}) {
            const bool deprecated = std::string(name).find("Old") != std::string::npos ||
                                    std::string(name).find("Legacy") != std::string::npos;
            m_system->registerProperty(info(name, deprecated), IProperty::DEFAULT);
        }
        for (const char* name : {"Network.Port", "Log.Level"}) {
            m_system->getProperty(name)->registerTracker(
                std::make_shared<TPropertyChangeTracker<std::string>>(nullptr, SAVE_TRACKER_ID));
        }
    }

    std::shared_ptr<PropertiesSystem> m_system = std::make_shared<PropertiesSystem>("Telvane");
};

struct FilterCase {
    const char* name;
    IProperties::Filter filter;
    std::vector<std::string> expected;
};
void PrintTo(const FilterCase& c, std::ostream* out)
{
    *out << c.name;
}

class FilterTableTest : public PropertyFiltersTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTableTest, KeepsTheEntriesInNameOrder)
{
    EXPECT_EQ(names(m_system->filterProperties(GetParam().filter)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, FilterTableTest,
    ::testing::Values(FilterCase{"StartsWithNamespace",
                                 StartsWithFilter("Telvane.Network"),
                                 {"Telvane.Network", "Telvane.Network.Old", "Telvane.Network.Port",
                                  "Telvane.NetworkX"}},
                      FilterCase{"StartsWithNothingMatches", StartsWithFilter("Telvane.Zzz"), {}},
                      FilterCase{"StartsWithPastTheEnd", StartsWithFilter("Zzz"), {}},
                      FilterCase{"Saved", SavedFilter(), {"Telvane.Log.Level", "Telvane.Network.Port"}},
                      FilterCase{"NonSaved",
                                 NonSavedFilter(),
                                 {"Telvane", "Telvane.Apple", "Telvane.Log", "Telvane.Log.Legacy", "Telvane.Network",
                                  "Telvane.Network.Old", "Telvane.NetworkX", "Telvane.Properties",
                                  "Telvane.Properties.AutomationApi", "Telvane.Properties.AutomationApi.UnRestricted"}},
                      FilterCase{"Deprecated", DeprecatedFilter(), {"Telvane.Log.Legacy", "Telvane.Network.Old"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropertyFiltersTest, EmptyPrefixKeepsEverything)
{
    EXPECT_EQ(m_system->filterProperties(StartsWithFilter("")).size(), m_system->properties().size());
}

TEST(PropertiesGlobalAccessorTest, HoldsTheSystemWeakly)
{
    PropertiesGlobalAccessor::ClearInstance();
    EXPECT_THROW(PropertiesGlobalAccessor::PropertiesPtr(), Utilities::Exception);
    try {
        PropertiesGlobalAccessor::Properties();
        FAIL();
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "Properties system has expired");
    }

    auto system = std::make_shared<PropertiesSystem>("Telvane");
    PropertiesGlobalAccessor::Initialize(system);
    EXPECT_EQ(PropertiesGlobalAccessor::PropertiesPtr(), system);
    EXPECT_EQ(PropertiesGlobalAccessor::Properties(), system.get());

    std::weak_ptr<IProperties> expired;
    {
        auto gone = std::make_shared<PropertiesSystem>("Gone");
        expired = gone;
    }
    try {
        PropertiesGlobalAccessor::Initialize(expired);
        FAIL();
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "Must be initialized with a valid properties system");
    }
    EXPECT_EQ(PropertiesGlobalAccessor::PropertiesPtr(), system) << "a refused reference keeps the earlier one";

    PropertiesGlobalAccessor::ClearInstance();
    EXPECT_THROW(PropertiesGlobalAccessor::PropertiesPtr(), Utilities::Exception);
    PropertiesGlobalAccessor::Initialize(system);
    system.reset();
    EXPECT_THROW(PropertiesGlobalAccessor::PropertiesPtr(), Utilities::Exception);
    PropertiesGlobalAccessor::ClearInstance();
}

TEST(PropertyAdapterTest, ReadsAndWritesThroughTheGlobalSystem)
{
    auto system = std::make_shared<PropertiesSystem>("Telvane");
    system->registerProperty(info("Locked", false, false), IProperty::DEFAULT);
    system->registerProperty(info("Auth.Password", false, false), IProperty::DEFAULT);
    system->registerProperty(info("Open"), IProperty::DEFAULT);
    PropertiesGlobalAccessor::Initialize(system);
    const auto adapter = Utilities::PropertyAdapterFactory::createPropertyAdapter();

    adapter->setInternalProperty("Open", "new", IProperty::USER_INTERACTION);
    EXPECT_EQ(adapter->getInternalProperty("Telvane.Open"), "new");
    EXPECT_EQ(adapter->getProperty("Open.IsMutable"), system->getProperty("Open"));

    LogCapture log;
    EXPECT_NO_THROW(adapter->setInternalProperty("Locked", "x", IProperty::USER_INTERACTION));
    EXPECT_EQ(adapter->getInternalProperty("Locked"), "v");
    EXPECT_TRUE(log.anyLineHolds("DEBUG - "));
    EXPECT_TRUE(log.anyLineHolds("Failed to set property: Locked with value : x. Reason: Source[USER_INTERACTION] "
                                 "is not allowed to changed the value of property: Telvane.Locked"));
    adapter->setInternalProperty("Auth.Password", "topsecret", IProperty::USER_INTERACTION);
    EXPECT_TRUE(log.anyLineHolds("Failed to set property: Auth.Password with value : ********."));
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("topsecret"), std::string::npos) << line;
    }
    EXPECT_THROW(adapter->getInternalProperty("Missing"), Utilities::Exception);
    EXPECT_THROW(adapter->setInternalProperty("Missing", "1", IProperty::CODE), Utilities::Exception);

    PropertiesGlobalAccessor::ClearInstance();
    EXPECT_THROW(adapter->getInternalProperty("Open"), Utilities::Exception);
}

TEST(PropertyAdapterTest, ACompanionNameLocksThePropertyAsTheSystemDoes)
{
    auto system = std::make_shared<PropertiesSystem>("Telvane");
    system->registerProperty(info("ViaAdapter", false, true), IProperty::DEFAULT);
    system->registerProperty(info("ViaSystem", false, true), IProperty::DEFAULT);
    PropertiesGlobalAccessor::Initialize(system);
    const auto adapter = Utilities::PropertyAdapterFactory::createPropertyAdapter();

    adapter->setInternalProperty("ViaAdapter.IsMutable", "0", IProperty::ADMIN_CONFIG);
    system->setPropertyValue("ViaSystem.IsMutable", "0", IProperty::ADMIN_CONFIG);
    for (const std::string name : {"ViaAdapter", "ViaSystem"}) {
        EXPECT_EQ(system->getPropertyValue(name), "v") << name;
        EXPECT_EQ(system->getPropertyValue(name + ".IsMutable"), "0") << name;
        EXPECT_EQ(adapter->getInternalProperty(name + ".IsMutable"), "0") << name << ": the lock, not the value";
        adapter->setInternalProperty(name, "user", IProperty::USER_INTERACTION);
        EXPECT_EQ(system->getPropertyValue(name), "v") << name << " took a restricted change while locked";
    }
    // A restricted source may not lift the lock again; an unrestricted one may.
    adapter->setInternalProperty("ViaAdapter.IsMutable", "1", IProperty::USER_INTERACTION);
    EXPECT_EQ(system->getPropertyValue("ViaAdapter.IsMutable"), "0");
    adapter->setInternalProperty("ViaAdapter.IsMutable", "true", IProperty::CODE);
    EXPECT_EQ(system->getPropertyValue("ViaAdapter.IsMutable"), "1");
    EXPECT_EQ(adapter->getInternalProperty("ViaAdapter.IsMutable"), "1");

    PropertiesGlobalAccessor::ClearInstance();
}

} // namespace
