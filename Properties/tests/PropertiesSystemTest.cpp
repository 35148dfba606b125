/*
 * Exercises PropertiesSystem through its public calls, from name lookup and locking to parsing,
 * parent fallback, removal and use from several threads. The fixture builds a new system rooted at
 * "Telvane" with five settings for each test, so a change made in one test does not reach the
 * next. Writes that a source may not make are logged rather than thrown, so those tests look at
 * the value afterwards or at captured log lines; an unknown or malformed name throws, and the
 * helper failure() turns that into a message to compare.
 */
#include "Properties/PropertiesSystem.h"
#include "Properties/PropertyParser.h"
#include "Properties/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Utilities::IProperties;
using Utilities::IProperty;
using Utilities::PropertiesSystem;
using Source = IProperty::Source;

namespace {

PropertyInfo info(const std::string& name, const std::string& value = "v", bool isMutable = true)
{
    PropertyInfo record;
    record.name = name;
    record.value = value;
    record.isMutable = isMutable;
    return record;
}

// Gives the message of the std::exception that the call throws, or an empty string when it returns
// normally, so a missing throw shows up as a mismatch with the expected text. An exception of
// another type passes through.
std::string failure(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// A parser over a fixed list, to drive parseProperties without a file.
class ListParser : public PropertyParser {
public:
    ListParser(Source source, std::vector<ParseEntry> entries) : m_source(source)
    {
        // The entries skip the line grammar: they are stored as given, neither trimmed nor
        // checked, and are read back in list order.
        for (auto& entry : entries) {
            addParsedProperty(std::move(entry));
        }
    }
    Source source() const override { return m_source; }

private:
    Source m_source;
};

class PropertiesSystemTest : public ::testing::Test {
protected:
    // The names are given without the root, and the system files them below "Telvane". Registering
    // "Display.Scale.Factor" also creates the namespaces "Display" and "Display.Scale", which the
    // cascade cases lock.
    PropertiesSystemTest()
        : m_system("Telvane", {info("Network.Port", "4000"), info("Network.Host", "h"), info("Log.Level", "3"),
                               info("Display.Mode", "window"), info("Display.Scale.Factor", "1")})
    {
    }

    // Finds out by a real write, not by reading a flag: "4000" becomes "4000+" if the setting is
    // open to the user. The old value is then put back as CODE, so later checks in the same test
    // start from the same value.
    bool acceptsUserChange(const std::string& name)
    {
        const auto property = m_system.getProperty(name);
        const std::string before = property->getValue();
        m_system.setPropertyValue(name, before + "+", IProperty::USER_INTERACTION);
        const bool changed = property->getValue() != before;
        m_system.setPropertyValue(name, before, IProperty::CODE);
        return changed;
    }

    PropertiesSystem m_system;
};

TEST_F(PropertiesSystemTest, NamesWithAndWithoutRootAndCompanionFindOneProperty)
{
    // The short name, the full name and the companion name with ".IsMutable" must all lead to the
    // same object, not merely to equal values.
    const auto port = m_system.getProperty("Network.Port");
    EXPECT_EQ(m_system.getProperty("Telvane.Network.Port"), port);
    EXPECT_EQ(m_system.getProperty("Telvane.Network.Port.IsMutable"), port);
    EXPECT_EQ(m_system["Network.Port.IsMutable"], port.get());
    EXPECT_EQ(port->getName(), "Telvane.Network.Port");
    EXPECT_TRUE(m_system.doesPropertyExist("Telvane.Network"));
    // A namespace that nobody registered still has a value, the placeholder "1".
    EXPECT_EQ(m_system.getPropertyValue("Telvane.Network"), "1");
    EXPECT_FALSE(m_system.doesPropertyExist("Network.Missing"));
    // The message names the property in full: the root is added and the companion suffix is taken
    // off.
    EXPECT_EQ(failure([&] { m_system.getProperty("Network.Missing.IsMutable"); }),
              "No property registered with name: Telvane.Network.Missing");
    EXPECT_EQ(failure([&] { m_system.setPropertyValue("Nope", "1", IProperty::CODE); }),
              "No property registered with name: Telvane.Nope");
}

struct CompanionCase {
    const char* name;
    const char* written;
    Source source;
    const char* readBack;
};
void PrintTo(const CompanionCase& c, std::ostream* out)
{
    *out << c.name;
}

class CompanionTest : public PropertiesSystemTest, public ::testing::WithParamInterface<CompanionCase> {};

// Each case starts from an open setting, writes the companion once and reads it back as "1" or
// "0". The setting's value must stay "4000", since the companion is only a view of the flag.
TEST_P(CompanionTest, WritingTheCompanionSetsTheOwnFlag)
{
    EXPECT_EQ(m_system.getPropertyValue("Network.Port.IsMutable"), "1");
    m_system.setPropertyValue("Telvane.Network.Port.IsMutable", GetParam().written, GetParam().source);
    EXPECT_EQ(m_system.getPropertyValue("Network.Port.IsMutable"), GetParam().readBack);
    EXPECT_EQ(m_system.getPropertyValue("Network.Port"), "4000") << "the value itself is untouched";
}

// The text "true" counts in mixed case, while "yes" and the empty text lock the setting instead of
// being refused. The last case shows that a user may lock a setting that is still open.
INSTANTIATE_TEST_SUITE_P(Values, CompanionTest,
                         ::testing::Values(CompanionCase{"Zero", "0", IProperty::ADMIN_CONFIG, "0"},
                                           CompanionCase{"One", "1", IProperty::ADMIN_CONFIG, "1"},
                                           CompanionCase{"TrueAnyCase", "tRuE", IProperty::ADMIN_CONFIG, "1"},
                                           CompanionCase{"YesIsFalse", "yes", IProperty::ADMIN_CONFIG, "0"},
                                           CompanionCase{"EmptyIsFalse", "", IProperty::ADMIN_CONFIG, "0"},
                                           CompanionCase{"UserMayLock", "0", IProperty::USER_INTERACTION, "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first write is accepted because the setting is still open. Once it is locked, the same
// source can't open it again: the write is logged and dropped without an exception. CODE can still
// lift the lock.
TEST_F(PropertiesSystemTest, RestrictedSourceCannotUnlockThroughTheCompanion)
{
    // Has to exist before the refused write, or its message would not be captured.
    LogCapture log;
    m_system.setPropertyValue("Network.Port.IsMutable", "0", IProperty::COMMANDLINE);
    EXPECT_NO_THROW(m_system.setPropertyValue("Network.Port.IsMutable", "1", IProperty::COMMANDLINE));
    EXPECT_EQ(m_system.getPropertyValue("Network.Port.IsMutable"), "0");
    EXPECT_TRUE(log.anyLineHolds("Source[COMMANDLINE] is not allowed to changed the mutability of property: "
                                 "Telvane.Network.Port"));
    m_system.setPropertyValue("Network.Port.IsMutable", "1", IProperty::CODE);
    EXPECT_EQ(m_system.getPropertyValue("Network.Port.IsMutable"), "1");
}

// The mutability cascade: which settings take a user's change after each step of locking.
struct CascadeCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> steps; // companion name, value, all by ADMIN_CONFIG
    // The two lists give the state after all steps have run, not after each one.
    std::vector<std::string> mutableNames;
    std::vector<std::string> lockedNames;
};
void PrintTo(const CascadeCase& c, std::ostream* out)
{
    *out << c.name;
}

class CascadeTest : public PropertiesSystemTest, public ::testing::WithParamInterface<CascadeCase> {};

// Each name is checked twice, by a user's write and by reading its companion. The companion shows
// the combined mutability, so "Network.Port.IsMutable" reads "0" even when only "Telvane.Network"
// was locked.
TEST_P(CascadeTest, LocksPassDownTheTree)
{
    for (const auto& step : GetParam().steps) {
        m_system.setPropertyValue(step.first, step.second, IProperty::ADMIN_CONFIG);
    }
    for (const auto& name : GetParam().mutableNames) {
        EXPECT_TRUE(acceptsUserChange(name)) << name;
        EXPECT_EQ(m_system.getPropertyValue(name + ".IsMutable"), "1") << name;
    }
    for (const auto& name : GetParam().lockedNames) {
        EXPECT_FALSE(acceptsUserChange(name)) << name;
        EXPECT_EQ(m_system.getPropertyValue(name + ".IsMutable"), "0") << name;
    }
}

// A node's own flag and the one imposed from above are separate, and both must allow a change. In
// InnerLockSurvivesOuterUnlock, "Display.Scale" is locked by its own flag, then "Display" is
// locked and opened again. Opening it resets only the imposed flag of "Display.Scale"; its own
// flag still says no, so "Display.Scale.Factor" stays locked while "Display.Mode" opens.
INSTANTIATE_TEST_SUITE_P(
    Steps, CascadeTest,
    ::testing::Values(
        CascadeCase{"Nothing", {}, {"Network.Port", "Display.Scale.Factor", "Log.Level"}, {}},
        CascadeCase{
            "NamespaceLock", {{"Telvane.Network.IsMutable", "0"}}, {"Log.Level"}, {"Network.Port", "Network.Host"}},
        CascadeCase{"LockThenUnlock",
                    {{"Telvane.Network.IsMutable", "0"}, {"Telvane.Network.IsMutable", "1"}},
                    {"Network.Port", "Network.Host"},
                    {}},
        CascadeCase{"ReachesGrandchildren",
                    {{"Display.IsMutable", "0"}},
                    {"Network.Port"},
                    {"Display.Mode", "Display.Scale.Factor"}},
        CascadeCase{"RootLocksEverything",
                    {{"Telvane.IsMutable", "0"}},
                    {},
                    {"Network.Port", "Log.Level", "Display.Scale.Factor"}},
        CascadeCase{"InnerLockSurvivesOuterUnlock",
                    {{"Display.Scale.IsMutable", "0"}, {"Display.IsMutable", "0"}, {"Display.IsMutable", "1"}},
                    {"Display.Mode"},
                    {"Display.Scale.Factor"}},
        // Lifting the inner lock while the outer one holds must not open the subtree.
        CascadeCase{"InnerUnlockUnderOuterLock",
                    {{"Display.Scale.IsMutable", "0"}, {"Display.IsMutable", "0"}, {"Display.Scale.IsMutable", "1"}},
                    {"Network.Port"},
                    {"Display.Mode", "Display.Scale", "Display.Scale.Factor"}},
        CascadeCase{"SettingLockStaysOnItself", {{"Network.Port.IsMutable", "0"}}, {"Network.Host"}, {"Network.Port"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The lock is set before the settings exist, so this covers the mutability that a node inherits on
// being added, not the cascade from a change.
TEST_F(PropertiesSystemTest, KeysAddedBelowALockedNamespaceStartLocked)
{
    m_system.setPropertyValue("Telvane.Network.IsMutable", "0", IProperty::ADMIN_CONFIG);
    m_system.registerProperty(info("Network.Proxy"), IProperty::DEFAULT);
    m_system.registerProperty(info("Network.Tls.Version"), IProperty::DEFAULT);
    // Contains "Network" only as an inner component. Its parents are "Session" and "Session.1",
    // which are not locked, so it stays open.
    m_system.registerProperty(info("Session.1.Network.Port"), IProperty::DEFAULT);
    EXPECT_FALSE(acceptsUserChange("Network.Proxy"));
    EXPECT_FALSE(acceptsUserChange("Network.Tls.Version"));
    // "Network.Tls" was never registered; it came into being as a placeholder on the way to
    // "Network.Tls.Version" and must be locked as well, or the lock would not reach the setting
    // below it.
    EXPECT_EQ(m_system.getPropertyValue("Network.Tls.IsMutable"), "0");
    EXPECT_TRUE(acceptsUserChange("Session.1.Network.Port"));

    // Settings that inherited the lock on arrival are opened by the normal cascade.
    m_system.setPropertyValue("Telvane.Network.IsMutable", "1", IProperty::ADMIN_CONFIG);
    EXPECT_TRUE(acceptsUserChange("Network.Proxy"));
    EXPECT_TRUE(acceptsUserChange("Network.Tls.Version"));
}

TEST_F(PropertiesSystemTest, RegistrationRefusals)
{
    EXPECT_EQ(failure([&] { m_system.registerProperty(info(""), IProperty::DEFAULT); }),
              "Property can not have an empty name");
    // "Log" is taken although it was never registered itself: the placeholder made for "Log.Level"
    // already holds the name.
    EXPECT_EQ(failure([&] { m_system.registerProperty(info("Log"), IProperty::DEFAULT); }),
              "Property registered with name: Telvane.Log");
    EXPECT_EQ(failure([&] { m_system.registerProperty(info("Telvane.Network.Port"), IProperty::DEFAULT); }),
              "Property registered with name: Telvane.Network.Port");
    EXPECT_EQ(failure([&] { m_system.registerProperty(info("Log.Size.IsMutable"), IProperty::DEFAULT); }),
              "Properties that end with .IsMutable should not be directly added Telvane.Log.Size.IsMutable");
    // addProperty reports the taken name by returning false, where registerProperty throws.
    EXPECT_FALSE(m_system.addProperty(info("Log"), IProperty::DEFAULT));
    EXPECT_EQ(m_system.getPropertyValue("Log.Level"), "3") << "a refused registration changes nothing";

    // A node can be a setting and a namespace at once, so a deeper key must not replace the value
    // "3" with a placeholder.
    EXPECT_TRUE(m_system.addProperty(info("Log.Level.Detail", "d"), IProperty::DEFAULT));
    EXPECT_EQ(m_system.getPropertyValue("Log.Level"), "3") << "a key below an existing setting keeps it";
    EXPECT_EQ(m_system.getPropertyValue("Log.Level.Detail"), "d");
}

struct RootCase {
    const char* name;
    const char* given;
    const char* expected;
};
void PrintTo(const RootCase& c, std::ostream* out)
{
    *out << c.name;
}

class RootIdTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(RootIdTest, RootIdsAreSanitised)
{
    EXPECT_EQ(Utilities::sanitizeRoot(GetParam().given), GetParam().expected);
}

// Empty components are dropped, so ".a..b." becomes "a.b". The fallback "Root" applies only to an
// id that is empty from the start: "..." is reduced to an empty id and stays so.
INSTANTIATE_TEST_SUITE_P(Ids, RootIdTest,
                         ::testing::Values(RootCase{"Empty", "", "Root"}, RootCase{"Plain", "Telvane", "Telvane"},
                                           RootCase{"Dots", ".a..b.", "a.b"}, RootCase{"DotsOnly", "...", ""},
                                           RootCase{"Inner", "a.b", "a.b"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PropertiesSystemFreshTest, FreshSystemHoldsOnlyTheAutomationControl)
{
    PropertiesSystem system("Telvane");
    // The map is ordered by full name, so the collected list can be compared with a fixed one.
    // Three of the four entries are namespace placeholders with the value "1"; only the last is a
    // real setting.
    const auto all = system.properties();
    std::vector<std::string> names;
    for (const auto& entry : all) {
        names.push_back(entry.first + "=" + entry.second->getValue());
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"Telvane=1", "Telvane.Properties=1", "Telvane.Properties.AutomationApi=1",
                                        "Telvane.Properties.AutomationApi.UnRestricted=0"}));
    EXPECT_FALSE(system.getProperty(AUTOMATION_API_RESTRICTED_PROPERTY)->isMutable());
    EXPECT_EQ(PropertiesSystem("").getRootId(), "Root");
}

// The setting that frees the automation source must not be within that source's own reach.
// USER_CONFIG and AUTOMATIONAPI are both refused, which accounts for the two log lines expected
// below.
TEST_F(PropertiesSystemTest, AutomationBecomesUnrestrictedOnlyThroughAnUnrestrictedSource)
{
    LogCapture log;
    EXPECT_FALSE(m_system.isSourceUnrestricted(IProperty::AUTOMATIONAPI));
    m_system.setPropertyValue(AUTOMATION_API_RESTRICTED_PROPERTY, "1", IProperty::USER_CONFIG);
    m_system.setPropertyValue(AUTOMATION_API_RESTRICTED_PROPERTY, "1", IProperty::AUTOMATIONAPI);
    EXPECT_FALSE(m_system.isSourceUnrestricted(IProperty::AUTOMATIONAPI));
    EXPECT_EQ(log.linesWith("is not allowed to changed the value of property: "
                            "Telvane.Properties.AutomationApi.UnRestricted")
                  .size(),
              2u);
    // After CODE sets "1", AUTOMATIONAPI counts as unrestricted while COMMANDLINE does not. That
    // also lets AUTOMATIONAPI write the "0" that restricts it again.
    m_system.setPropertyValue(AUTOMATION_API_RESTRICTED_PROPERTY, "1", IProperty::CODE);
    EXPECT_TRUE(m_system.isSourceUnrestricted(IProperty::AUTOMATIONAPI));
    EXPECT_FALSE(m_system.isSourceUnrestricted(IProperty::COMMANDLINE));
    m_system.setPropertyValue(AUTOMATION_API_RESTRICTED_PROPERTY, "0", IProperty::AUTOMATIONAPI);
    EXPECT_FALSE(m_system.isSourceUnrestricted(IProperty::AUTOMATIONAPI));
}

TEST_F(PropertiesSystemTest, RemovedControlSettingLeavesAutomationRestricted)
{
    m_system.setPropertyValue(AUTOMATION_API_RESTRICTED_PROPERTY, "1", IProperty::CODE);
    // Takes away the whole "Telvane.Properties" subtree, control setting included. Although its
    // last value was "1", a missing setting has to count as restricted; ADMIN_CONFIG does not
    // depend on it.
    m_system.removeProperty("Properties");
    LogCapture log;
    EXPECT_FALSE(m_system.isSourceUnrestricted(IProperty::AUTOMATIONAPI));
    EXPECT_TRUE(m_system.isSourceUnrestricted(IProperty::ADMIN_CONFIG));
}

TEST_F(PropertiesSystemTest, ParsePropertiesAppliesOnlyFullNamesAndGoesOnAfterFailures)
{
    LogCapture log;
    // Registered first because parsing sets existing properties and creates none, as the
    // "Telvane.Unknown" entry shows.
    m_system.registerProperty(info("Login.Password", "none"), IProperty::DEFAULT);
    m_system.setPropertyValue("Log.Level.IsMutable", "0", IProperty::CODE);
    // Good and bad entries are mixed on purpose. The names without the root, "Other.Key" and
    // "Network.Host", are ignored; "Telvane.Unknown" fails; "Telvane.Log.Level" is locked. The
    // last entry is a good one, so "host2" arrives only if the loop goes on after those failures.
    auto parser = std::make_shared<ListParser>(IProperty::USER_CONFIG,
                                               std::vector<ParseEntry>{{"Telvane.Network.Port", "5000"},
                                                                       {"Other.Key", "x"},
                                                                       {"Network.Host", "short-name"},
                                                                       {"Telvane.Unknown", "1"},
                                                                       {"Telvane.Log.Level", "5"},
                                                                       {"Other.Password", "hunter2"},
                                                                       {"Telvane.Login.Password", "s3cret"},
                                                                       {"Telvane.Display.Mode.IsMutable", "0"},
                                                                       {"Telvane.Network.Host", "host2"}});
    m_system.parseProperties(parser);

    EXPECT_EQ(m_system.getPropertyValue("Network.Port"), "5000");
    EXPECT_EQ(m_system.getProperty("Network.Port")->getSource(), IProperty::USER_CONFIG);
    EXPECT_EQ(m_system.getPropertyValue("Network.Host"), "host2");
    EXPECT_EQ(m_system.getPropertyValue("Log.Level"), "3");
    EXPECT_EQ(m_system.getPropertyValue("Display.Mode.IsMutable"), "0");
    EXPECT_EQ(m_system.getPropertyValue("Login.Password"), "s3cret");
    EXPECT_TRUE(log.anyLineHolds("INFO  - "));
    EXPECT_TRUE(log.anyLineHolds("Ignoring property: Other.Key:x"));
    EXPECT_TRUE(log.anyLineHolds("Ignoring property: Network.Host:short-name"));
    EXPECT_TRUE(log.anyLineHolds("Failed to set property: No property registered with name: Telvane.Unknown"));
    EXPECT_TRUE(
        log.anyLineHolds("Source[USER_CONFIG] is not allowed to changed the value of property: Telvane.Log.Level"));
    EXPECT_TRUE(log.anyLineHolds("Ignoring property: Other.Password:"));
    // Covers a secret on both paths: "hunter2" belongs to an ignored entry and "s3cret" to one
    // that was applied. Neither may appear in a captured line.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    }
    EXPECT_EQ(failure([&] { m_system.parseProperties(nullptr); }), "Invalid parser supplied");
}

TEST_F(PropertiesSystemTest, ChildSystemFallsBackToItsParent)
{
    const auto child = m_system.createSubProperties("Sub");
    EXPECT_EQ(child->getRootId(), "Telvane.Sub");
    child->registerProperty(info("Own", "mine"), IProperty::DEFAULT);
    EXPECT_EQ(child->getPropertyValue("Own"), "mine");
    // The child hands out the parent's own property object, not a copy, so a change through either
    // system is seen by both. Lookup goes upwards only: the parent does not find "Own".
    EXPECT_EQ(child->getProperty("Network.Port"), m_system.getProperty("Network.Port"));
    EXPECT_TRUE(child->doesPropertyExist("Network.Port"));
    EXPECT_FALSE(m_system.doesPropertyExist("Own"));

    const auto all = child->properties();
    EXPECT_EQ(all.count("Telvane.Sub.Own"), 1u);
    EXPECT_EQ(all.count("Telvane.Network.Port"), 1u);
    // The child adds "Telvane.Sub" and "Telvane.Sub.Own" to what the parent holds. It brings no
    // automation control setting of its own, which would make the count larger.
    EXPECT_EQ(all.size(), m_system.properties().size() + 2) << "its root and its own setting";

    EXPECT_FALSE(child->isSourceUnrestricted(IProperty::AUTOMATIONAPI));
    // Set on the parent, yet the child's answer changes too, because the child consults its
    // parent's setting.
    m_system.setPropertyValue(AUTOMATION_API_RESTRICTED_PROPERTY, "1", IProperty::CODE);
    EXPECT_TRUE(child->isSourceUnrestricted(IProperty::AUTOMATIONAPI));

    // The cast selects the constructor that takes a parent pointer, and a null parent is refused.
    EXPECT_EQ(failure([] { PropertiesSystem("x", static_cast<const IProperties*>(nullptr)); }),
              "Resource is not valid");
}

TEST_F(PropertiesSystemTest, RemovePropertyTakesTheSubtree)
{
    // Taken before the removal, so that the property outlives its node and can be looked at
    // afterwards.
    const auto port = m_system.getProperty("Network.Port");
    m_system.removeProperty("Network");
    EXPECT_FALSE(m_system.doesPropertyExist("Network.Port"));
    EXPECT_FALSE(m_system.doesPropertyExist("Network.Host"));
    EXPECT_FALSE(m_system.doesPropertyExist("Network"));
    EXPECT_EQ(port->getValue(), "4000") << "a holder keeps the removed property";
    // The node's registration took its tracker off the property when the node was destroyed. Were
    // it still there, its callback would refer to a node that no longer exists.
    EXPECT_FALSE(port->isTrackerInstalled("Telvane.Network.Port-ControlTracker"));
    const auto before = m_system.properties().size();
    // Removing an unknown name neither throws nor changes the number of entries.
    m_system.removeProperty("Nothing.Here");
    EXPECT_EQ(m_system.properties().size(), before);
    m_system.registerProperty(info("Network.Port", "1"), IProperty::DEFAULT);
    EXPECT_EQ(m_system.getPropertyValue("Network.Port"), "1");
}

struct BadNameCase {
    const char* name;
    const char* key;
};
void PrintTo(const BadNameCase& c, std::ostream* out)
{
    *out << c.name;
}

class BadNameTest : public PropertiesSystemTest, public ::testing::WithParamInterface<BadNameCase> {};

// The root node takes "Telvane." off the front of a path. "Telvane..Network" thus becomes
// ".Network", which begins with a dot, while "Telvane." would leave nothing and is kept whole, so
// it ends with one. Lookup and registration must give the same message.
TEST_P(BadNameTest, MalformedNamesFailWithThePathMessage)
{
    const std::string expected = "path must be non-empty and not begin or end with '.'";
    EXPECT_EQ(failure([&] { m_system.getProperty(GetParam().key); }), expected);
    EXPECT_EQ(failure([&] { m_system.registerProperty(info(GetParam().key), IProperty::DEFAULT); }), expected);
}

INSTANTIATE_TEST_SUITE_P(Names, BadNameTest,
                         ::testing::Values(BadNameCase{"TrailingDot", "Network."},
                                           BadNameCase{"DoubledAfterRoot", "Telvane..Network"},
                                           BadNameCase{"RootAndDot", "Telvane."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropertiesSystemTest, FilterPropertiesHandsTheWholeMapToTheFilter)
{
    std::size_t seen = 0;
    const auto kept = m_system.filterProperties([&seen](const IProperties::PropertyMap& all) {
        seen = all.size();
        // The root sorts first because its name is a prefix of all the others.
        return IProperties::PropertyList{all.begin()->second};
    });
    EXPECT_EQ(seen, m_system.properties().size());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front()->getName(), "Telvane");
    // Calling an empty std::function throws std::bad_function_call, and filterProperties lets that
    // through to the caller.
    EXPECT_THROW(m_system.filterProperties(IProperties::Filter()), std::bad_function_call);
}

TEST_F(PropertiesSystemTest, RegistrationOnSeveralThreadsKeepsTheTreeWhole)
{
    // Components register their settings on their own threads while others read the tree.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([this, &go, t] {
            // The threads wait here until all have been created, so that their work overlaps
            // instead of running one after another.
            while (!go) {
                std::this_thread::yield();
            }
            // The three writers use separate namespaces "T0" to "T2", but they meet at the common
            // parent "Shared", which must be created only once.
            for (int i = 0; i < 100; ++i) {
                m_system.registerProperty(info("Shared.T" + std::to_string(t) + ".K" + std::to_string(i)),
                                          IProperty::DEFAULT);
            }
        });
    }
    threads.emplace_back([this, &go] {
        while (!go) {
            std::this_thread::yield();
        }
        // The results are ignored because they depend on timing: "Shared.T0.K5" may or may not
        // exist yet. The reads only have to run alongside the writes without failing.
        for (int i = 0; i < 100; ++i) {
            m_system.properties();
            m_system.getPropertyValue("Network.Port");
            m_system.doesPropertyExist("Shared.T0.K" + std::to_string(i));
        }
    });
    go = true;
    // Joining before the count makes sure that all registrations are done; it also keeps the
    // captured flag alive for as long as the threads use it.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(m_system
                  .filterProperties([](const IProperties::PropertyMap& all) {
                      IProperties::PropertyList kept;
                      for (const auto& entry : all) {
                          // Both conditions are needed: the prefix alone would also count the
                          // namespace nodes such as "Telvane.Shared.T0". What remains is 3 threads
                          // with 100 keys each, 300 in all, so a lost registration shows up as a
                          // smaller number.
                          if (entry.first.rfind("Telvane.Shared.T", 0) == 0 &&
                              entry.first.find(".K") != std::string::npos) {
                              kept.push_back(entry.second);
                          }
                      }
                      return kept;
                  })
                  .size(),
              300u);
}

} // namespace
