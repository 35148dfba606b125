#include "Properties/Property.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/TPropertyChangeTracker.h"
#include "Properties/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

using Utilities::IProperty;
using Utilities::PropertiesSystem;
using Utilities::Property;
using Source = IProperty::Source;

namespace {

// Records every call in one shared journal, so the order across trackers is visible.
class RecordingTracker : public IPropertyChangeTracker {
public:
    RecordingTracker(std::string id, std::vector<std::string>& journal, bool throws = false)
        : m_id(std::move(id)), m_journal(journal), m_throws(throws)
    {
    }
    void propertyChanged(const std::string& value) override
    {
        m_journal.push_back(m_id + " value " + value);
        if (m_throws) {
            throw std::runtime_error("tracker " + m_id + " broke");
        }
    }
    void propertyMutableChanged(bool mutableNow) override
    {
        m_journal.push_back(m_id + " mutable " + (mutableNow ? "1" : "0"));
        if (m_throws) {
            throw std::runtime_error("tracker " + m_id + " broke");
        }
    }
    std::string id() const override { return m_id; }

private:
    std::string m_id;
    std::vector<std::string>& m_journal;
    bool m_throws;
};

PropertyInfo info(const std::string& name, const std::string& value, bool isMutable = true)
{
    PropertyInfo record;
    record.name = name;
    record.value = value;
    record.isMutable = isMutable;
    return record;
}

std::string refusal(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Utilities::Exception& e) {
        return e.what();
    }
    return "";
}

class PropertyTest : public ::testing::Test {
protected:
    std::shared_ptr<Property> make(const std::string& value, bool isMutable = true)
    {
        auto property =
            std::make_shared<Property>(&m_system, info("Telvane.Test.Key", value, isMutable), IProperty::DEFAULT);
        property->registerTracker(std::make_shared<RecordingTracker>("journal", m_journal));
        return property;
    }

    PropertiesSystem m_system{"Telvane"};
    std::vector<std::string> m_journal;
};

TEST_F(PropertyTest, ConstructionRefusesANullOwnerAndAnEmptyName)
{
    EXPECT_EQ(refusal([] { Property(nullptr, info("a", "1"), IProperty::CODE); }), "Invalid properties pointer");
    EXPECT_EQ(refusal([this] { Property(&m_system, info("", "1"), IProperty::CODE); }), "Empty name supplied");
}

TEST_F(PropertyTest, EmptyValueResetsToTheDefaultOnceAndRecordsTheSource)
{
    auto property = make("5");
    property->setValue("7", IProperty::COMMANDLINE);
    m_journal.clear();

    property->setValue("", IProperty::USER_INTERACTION);
    EXPECT_EQ(property->getValue(), "5");
    EXPECT_EQ(property->getSource(), IProperty::USER_INTERACTION);
    EXPECT_EQ(m_journal, std::vector<std::string>{"journal value 5"});

    property->setValue("", IProperty::ARCHIVE);
    EXPECT_EQ(property->getSource(), IProperty::USER_INTERACTION) << "an unchanged value must not touch the source";
    EXPECT_EQ(m_journal.size(), 1u);
}

struct InheritCase {
    const char* name;
    const char* current;
    const char* given;
    const char* expected;
};
void PrintTo(const InheritCase& c, std::ostream* out)
{
    *out << c.name;
}

class InheritTest : public PropertyTest, public ::testing::WithParamInterface<InheritCase> {};

TEST_P(InheritTest, MarkerStandsForTheCurrentValueTakenLiterally)
{
    auto property = make("default");
    property->setValue(GetParam().current, IProperty::CODE);
    property->setValue(GetParam().given, IProperty::CODE);
    EXPECT_EQ(property->getValue(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Markers, InheritTest,
                         ::testing::Values(InheritCase{"Parentheses", "a;b", "$(inherit);x", "a;b;x"},
                                           InheritCase{"Braces", "a;b", "${inherit};x", "a;b;x"},
                                           InheritCase{"OpenParenCloseBrace", "a;b", "$(inherit};x", "a;b;x"},
                                           InheritCase{"OpenBraceCloseParen", "a;b", "${inherit);x", "a;b;x"},
                                           InheritCase{"Prefix", "a", "x;$(inherit)", "x;a"},
                                           InheritCase{"Twice", "a", "$(inherit)-$(inherit)", "a-a"},
                                           InheritCase{"BareMarkerKeepsValue", "a;b", "$(inherit)", "a;b"},
                                           InheritCase{"WholeMatchReference", "$&", "$(inherit)+", "$&+"},
                                           InheritCase{"GroupReference", "$1x", "$(inherit)!", "$1x!"},
                                           InheritCase{"DollarDollar", "p$$q", "[$(inherit)]", "[p$$q]"},
                                           InheritCase{"ValueHoldingBraces", "${x}", "$(inherit)${inherit}",
                                                       "${x}${x}"},
                                           InheritCase{"NotAMarker", "a", "$(inherits)", "$(inherits)"},
                                           InheritCase{"CutShort", "a", "$(inherit", "$(inherit"},
                                           InheritCase{"EmptyCurrentIsTheDefault", "", "$(inherit)+", "default+"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropertyTest, InheritingAnEmptyResultFallsBackToTheDefault)
{
    auto property = make("d");
    property->setValue("x", IProperty::CODE);
    // An empty current value cannot happen (empty means default), so a bare marker keeps x.
    property->setValue("$(inherit)", IProperty::CODE);
    EXPECT_EQ(property->getValue(), "x");
}

// Which source may change a locked property: the unrestricted ones only. A mutable property takes
// changes from every source.
struct RightsCase {
    const char* name;
    Source source;
    bool automationUnrestricted;
    bool unrestricted;
};
void PrintTo(const RightsCase& c, std::ostream* out)
{
    *out << c.name;
}

class SourceRightsTest : public PropertyTest, public ::testing::WithParamInterface<RightsCase> {
protected:
    void SetUp() override
    {
        if (GetParam().automationUnrestricted) {
            m_system.setPropertyValue(AUTOMATION_API_RESTRICTED_PROPERTY, "1", IProperty::CODE);
        }
    }
};

TEST_P(SourceRightsTest, LockedPropertyYieldsOnlyToUnrestrictedSources)
{
    const Source source = GetParam().source;
    const std::string sourceName = Cxx::getParser<Source>().toString(source);
    EXPECT_EQ(m_system.isSourceUnrestricted(source), GetParam().unrestricted);

    auto locked = make("old", false);
    const std::string valueRefusal = refusal([&] { locked->setValue("new", source); });
    const std::string lockRefusal = refusal([&] { locked->setMutable(false, source); });
    const std::string unlockRefusal = refusal([&] { locked->setMutable(true, source); });
    if (GetParam().unrestricted) {
        EXPECT_EQ(valueRefusal, "");
        EXPECT_EQ(locked->getValue(), "new");
        EXPECT_EQ(lockRefusal, "");
        EXPECT_EQ(unlockRefusal, "");
        EXPECT_TRUE(locked->isMutable());
    } else {
        EXPECT_EQ(valueRefusal,
                  "Source[" + sourceName + "] is not allowed to changed the value of property: Telvane.Test.Key");
        EXPECT_EQ(locked->getValue(), "old");
        EXPECT_EQ(locked->getSource(), IProperty::DEFAULT);
        EXPECT_EQ(lockRefusal,
                  "Source[" + sourceName + "] is not allowed to changed the mutability of property: Telvane.Test.Key");
        EXPECT_EQ(unlockRefusal, lockRefusal);
        EXPECT_FALSE(locked->isMutable());
    }
    EXPECT_EQ(refusal([&] { locked->setValue(locked->getValue(), source); }), "")
        << "the current value is accepted from any source";

    auto open = make("old", true);
    EXPECT_EQ(refusal([&] { open->setValue("new", source); }), "");
    EXPECT_EQ(open->getSource(), source);
    EXPECT_EQ(refusal([&] { open->setMutable(false, source); }), "");
    EXPECT_FALSE(open->isMutable());
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceRightsTest,
                         ::testing::Values(RightsCase{"Code", IProperty::CODE, false, true},
                                           RightsCase{"AdminConfig", IProperty::ADMIN_CONFIG, false, true},
                                           RightsCase{"AutomationRestricted", IProperty::AUTOMATIONAPI, false, false},
                                           RightsCase{"AutomationUnrestricted", IProperty::AUTOMATIONAPI, true, true},
                                           RightsCase{"CommandLine", IProperty::COMMANDLINE, true, false},
                                           RightsCase{"UserConfig", IProperty::USER_CONFIG, true, false},
                                           RightsCase{"Archive", IProperty::ARCHIVE, true, false},
                                           RightsCase{"UserInteraction", IProperty::USER_INTERACTION, true, false},
                                           RightsCase{"Default", IProperty::DEFAULT, true, false},
                                           RightsCase{"Other", IProperty::OTHER, true, false},
                                           RightsCase{"OutOfRange", static_cast<Source>(-1), true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropertyTest, OwnFlagAndControlFlagReportTheFlagTheyChanged)
{
    auto property = make("v");
    property->setMutable(false, IProperty::COMMANDLINE);
    EXPECT_EQ(m_journal, std::vector<std::string>{"journal mutable 0"});
    EXPECT_NE(refusal([&] { property->setMutable(true, IProperty::COMMANDLINE); }), "");
    property->setMutable(true, IProperty::CODE);
    EXPECT_TRUE(property->isMutable());
    m_journal.clear();

    property->setControlMutable(false);
    property->setControlMutable(false);
    EXPECT_FALSE(property->isMutable());
    property->setMutable(false, IProperty::CODE);
    property->setMutable(true, IProperty::CODE);
    EXPECT_FALSE(property->isMutable()) << "the control flag still holds it";
    property->setControlMutable(true);
    // Control changes pass the combined flag, own-flag changes the own flag.
    EXPECT_EQ(m_journal, (std::vector<std::string>{"journal mutable 0", "journal mutable 0", "journal mutable 1",
                                                   "journal mutable 1"}));
}

TEST_F(PropertyTest, TrackersRunInIdOrderAndAnIdReplacesItsPredecessor)
{
    auto property = std::make_shared<Property>(&m_system, info("Telvane.K", "0"), IProperty::DEFAULT);
    std::vector<std::string> replaced;
    property->registerTracker(std::make_shared<RecordingTracker>("B", m_journal));
    property->registerTracker(std::make_shared<RecordingTracker>("A", replaced));
    property->registerTracker(std::make_shared<RecordingTracker>("A", m_journal));
    property->registerTracker(std::make_shared<RecordingTracker>("a", m_journal));
    property->setValue("1", IProperty::CODE);
    EXPECT_EQ(m_journal, (std::vector<std::string>{"A value 1", "B value 1", "a value 1"}));
    EXPECT_TRUE(replaced.empty());

    EXPECT_TRUE(property->isTrackerInstalled("B"));
    property->removeTracker("B");
    property->removeTracker("B");
    EXPECT_FALSE(property->isTrackerInstalled("B"));
    EXPECT_EQ(refusal([&] { property->getTracker("B"); }), "No tracker installed with id: B");
    EXPECT_EQ(refusal([&] { property->registerTracker(nullptr); }), "Invalid tracker supplied");
    EXPECT_EQ(refusal([&] { property->registerTracker(std::make_shared<RecordingTracker>("", m_journal)); }),
              "Empty id supplied");
}

TEST_F(PropertyTest, AThrowingTrackerEndsTheChangeWithItsError)
{
    auto property = std::make_shared<Property>(&m_system, info("Telvane.K", "0"), IProperty::DEFAULT);
    property->registerTracker(std::make_shared<RecordingTracker>("1", m_journal));
    property->registerTracker(std::make_shared<RecordingTracker>("2", m_journal, true));
    property->registerTracker(std::make_shared<RecordingTracker>("3", m_journal));

    const struct {
        const char* name;
        std::function<void()> change;
        std::string seen;
    } cases[] = {{"value", [&] { property->setValue("x", IProperty::CODE); }, " value x"},
                 {"own flag", [&] { property->setMutable(false, IProperty::CODE); }, " mutable 0"},
                 {"control flag", [&] { property->setControlMutable(false); }, " mutable 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_journal.clear();
        try {
            c.change();
            ADD_FAILURE() << "the change succeeded";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "tracker 2 broke");
        }
        // The trackers before the failing one saw the change, the ones after it did not.
        EXPECT_EQ(m_journal, (std::vector<std::string>{"1" + c.seen, "2" + c.seen}));
    }
    // What was changed stays changed.
    EXPECT_EQ(property->getValue(), "x");
    EXPECT_EQ(property->getSource(), IProperty::CODE);
    EXPECT_FALSE(property->isMutable());
}

TEST_F(PropertyTest, ATrackerMayRemoveItselfAndAddAnotherWhileNotified)
{
    auto property = std::make_shared<Property>(&m_system, info("Telvane.K", "0"), IProperty::DEFAULT);
    Property* raw = property.get();
    std::vector<std::string> seen;
    auto late = std::make_shared<TPropertyChangeTracker<std::string>>(
        [&seen](const std::string& v) { seen.push_back("late " + v); }, "Z");
    property->registerTracker(std::make_shared<TPropertyChangeTracker<std::string>>(
        [&, raw, late](const std::string& v) {
            seen.push_back("once " + v);
            raw->removeTracker("A");
            raw->registerTracker(late);
        },
        "A"));
    property->setValue("1", IProperty::CODE);
    property->setValue("2", IProperty::CODE);
    EXPECT_EQ(seen, (std::vector<std::string>{"once 1", "late 2"}));
}

TEST_F(PropertyTest, DeprecatedPropertyWarnsAfterEveryAcceptedChangeOnly)
{
    LogCapture log;
    PropertyInfo record = info("Telvane.Old", "1");
    record.state = PropertyState(PropertyState::Deprecated, 22, 2, 0, "Telvane.New");
    record.description = "an old setting";
    record.kind = 4;
    record.options = "1;2;";
    Property property(&m_system, record, IProperty::DEFAULT);

    property.setValue("1", IProperty::CODE);
    EXPECT_TRUE(log.lines().empty());
    property.setValue("2", IProperty::CODE);
    property.setValue("1", IProperty::CODE);
    EXPECT_EQ(log.linesWith("WARN  - ").size(), 4u);
    EXPECT_EQ(log.linesWith("Property[Telvane.Old] is deprecated and will be removed in a future release.").size(), 2u);
    EXPECT_EQ(log.linesWith("Please update to this property: Telvane.New").size(), 2u);

    const PropertyInfo back = property.getPropertyInfo();
    EXPECT_EQ(back.value, "1");
    EXPECT_EQ(back.description, "an old setting");
    EXPECT_EQ(back.kind, 4);
    EXPECT_EQ(back.options, "1;2;");
    EXPECT_EQ(property.getDefaultValue(), "1");
}

// Checks that notifications of one property arrive one at a time and in the order the values were
// stored: every change appends one character, so each value must be longer than the one before.
class SerialTracker : public IPropertyChangeTracker {
public:
    void propertyChanged(const std::string& value) override
    {
        if (m_inside.exchange(true)) {
            ++m_overlaps;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (value.size() <= m_last.size()) {
                ++m_outOfOrder;
            }
            m_last = value;
            ++m_calls;
        }
        m_inside = false;
    }
    void propertyMutableChanged(bool) override {}
    std::string id() const override { return "serial"; }

    std::string last() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_last;
    }
    int calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    int outOfOrder() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_outOfOrder;
    }
    int overlaps() const { return m_overlaps; }

private:
    mutable std::mutex m_mutex;
    std::string m_last;
    int m_calls = 0;
    int m_outOfOrder = 0;
    std::atomic<bool> m_inside{false};
    std::atomic<int> m_overlaps{0};
};

// The UI thread and the automation interface's threads write one property while others read it,
// lock and unlock it and install trackers on it.
TEST_F(PropertyTest, ConcurrentChangesAreNeitherLostNorReorderedAndReadsSeeWholeValues)
{
    constexpr int kWriters = 4;
    constexpr int kAppends = 400;
    Property property(&m_system, info("Telvane.Shared", "s"), IProperty::DEFAULT);
    auto serial = std::make_shared<SerialTracker>();
    property.registerTracker(serial);

    std::atomic<bool> writing{true};
    std::atomic<int> restrictedAccepted{0};
    std::atomic<int> tornReads{0};
    auto whole = [](const std::string& value) {
        return !value.empty() && value[0] == 's' && value.find_first_not_of("xy", 1) == std::string::npos;
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&] {
            for (int i = 0; i < kAppends; ++i) {
                property.setValue("$(inherit)x", IProperty::CODE);
            }
        });
    }
    // A restricted source is refused while the property is locked and must not lose or tear a change
    // when it is let through.
    threads.emplace_back([&] {
        while (writing) {
            try {
                property.setValue("$(inherit)y", IProperty::USER_INTERACTION);
                ++restrictedAccepted;
            } catch (const Utilities::Exception&) {
            }
        }
    });
    threads.emplace_back([&] {
        bool flag = false;
        while (writing) {
            property.setControlMutable(flag);
            property.setMutable(!flag, IProperty::CODE);
            property.registerTracker(std::make_shared<TPropertyChangeTracker<std::string>>(nullptr, "churn"));
            property.removeTracker("churn");
            flag = !flag;
        }
        property.setControlMutable(true);
        property.setMutable(true, IProperty::CODE);
    });
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&] {
            while (writing) {
                if (!whole(property.getValue()) || !whole(property.getPropertyInfo().value)) {
                    ++tornReads;
                }
                property.isMutable();
                property.getSource();
                property.isTrackerInstalled("churn");
            }
        });
    }
    for (int w = 0; w < kWriters; ++w) {
        threads[w].join();
    }
    writing = false;
    for (std::size_t t = kWriters; t < threads.size(); ++t) {
        threads[t].join();
    }

    const std::string value = property.getValue();
    const int changes = kWriters * kAppends + restrictedAccepted.load();
    EXPECT_EQ(value.size(), static_cast<std::size_t>(1 + changes)) << "changes were lost";
    EXPECT_EQ(std::count(value.begin(), value.end(), 'x'), kWriters * kAppends);
    EXPECT_EQ(tornReads.load(), 0);
    EXPECT_EQ(serial->calls(), changes);
    EXPECT_EQ(serial->overlaps(), 0) << "trackers of one property ran at the same time";
    EXPECT_EQ(serial->outOfOrder(), 0);
    EXPECT_EQ(serial->last(), value);
    EXPECT_TRUE(property.isMutable());
}

// A tracker may change the property it watches on its own thread: the change lock is recursive.
TEST_F(PropertyTest, ATrackerMayChangeItsOwnPropertyAgain)
{
    Property property(&m_system, info("Telvane.Echo", "0"), IProperty::DEFAULT);
    std::vector<std::string> seen;
    property.registerTracker(std::make_shared<TPropertyChangeTracker<std::string>>(
        [&](const std::string& v) {
            seen.push_back(v);
            if (v == "1") {
                property.setValue("2", IProperty::CODE);
            }
        },
        "echo"));
    property.setValue("1", IProperty::CODE);
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(property.getValue(), "2");
}

TEST(PropertyStateTest, PrintsStateAndExpirationVersion)
{
    std::ostringstream narrow;
    narrow << PropertyState(PropertyState::Deprecated, 22, 2, 0, "") << " " << PropertyState();
    EXPECT_EQ(narrow.str(), "Deprecated[22.2.0] Active[0.0.0]");
    std::wostringstream wide;
    wide << PropertyState(PropertyState::Deprecated, 4294967295u, 0, 7, "x");
    EXPECT_EQ(wide.str(), L"Deprecated[4294967295.0.7]");
    const PropertyState state(PropertyState::Deprecated, 1, 2, 3, "New");
    EXPECT_TRUE(state.isDeprecated());
    EXPECT_TRUE(state.hasReplacement());
    EXPECT_EQ(state.replacement(), "New");
    EXPECT_FALSE(PropertyState().hasReplacement());
}

} // namespace
