/*
 * Covers several small utilities: parsing, printing and comparing Version, unique ids and the Qt
 * event types derived from them, and the ownership rules of SafePtr. Failures are reported by
 * Utilities::Exception, whose texts are compared word for word, so changing a message breaks these
 * tests. Ids are drawn from many threads at once, and what they return is judged only after the
 * joins.
 */
#include "utilities/Version.h"
#include "utilities/CustomEvent.h"
#include "utilities/Exception.h"
#include "utilities/SafePtr.h"
#include "utilities/UID.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace {

TEST(Version, Parse)
{
    const struct {
        const char* text;
        Version expected;
    } cases[] = {
        {"1.2", Version(1, 2, 0, 0)},       {"", Version(0, 0, 0, 0)},          {"1..3", Version(1, 0, 3, 0)},
        {"1.2.3.4.5", Version(1, 2, 3, 4)}, {"10.2.0.5", Version(10, 2, 0, 5)}, {"0x10.1", Version(16, 1, 0, 0)},
        {"3.4b.1", Version(3, 4, 1, 0)},    {"1.2.", Version(1, 2, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Version(std::string(c.text)), c.expected) << c.text;
    }
    EXPECT_EQ(Version(10, 2, 0, 5).toString(), "10.2.0.5");
    std::ostringstream narrow;
    narrow << Version(1, 2, 3, 4);
    EXPECT_EQ(narrow.str(), "1.2.3.4");
    std::wostringstream wide;
    wide << Version(1, 2, 3, 4);
    EXPECT_EQ(wide.str(), L"1.2.3.4");
}

// A part that starts with no digit is an error, unlike "4b" above, and the message quotes the
// whole text rather than the bad part.
TEST(Version, BadPartThrowsWithWholeText)
{
    try {
        Version v(std::string("1.x.3"));
        FAIL();
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid version format(#.#.#.#) : 1.x.3");
    }
}

TEST(Version, Compare)
{
    // Parts compare as numbers from the left: 10 beats 9 in the second place, whatever follows.
    EXPECT_GT(Version(1, 10, 0, 0), Version(1, 9, 9, 9));
    EXPECT_GT(Version(2, 0, 0, 0), Version(1, 99, 99, 99));
    EXPECT_FALSE(Version(1, 2, 3, 4) < Version(1, 2, 3, 4));
    EXPECT_FALSE(Version(1, 2, 3, 4) > Version(1, 2, 3, 4));
    EXPECT_LE(Version(1, 2, 3, 4), Version(1, 2, 3, 4));
    EXPECT_NE(Version(1, 2, 3, 4), Version(1, 2, 3, 5));
    // The largest 32-bit unsigned value; compared as signed it would be -1 and sort below 1.
    EXPECT_GT(Version(0, 0, 0, 4294967295u), Version(0, 0, 0, 1));
    // These look at one part without regard to those before it: patch 5 beats 4 although major 1
    // is below 2.
    EXPECT_TRUE(Version(1, 0, 5, 0).isPatchGreaterThan(Version(2, 0, 4, 0)));
    EXPECT_FALSE(Version(1, 0, 5, 0).isMajorGreaterOrEqual(Version(2, 0, 4, 0)));
    EXPECT_TRUE(Version(1, 3, 0, 0).isMinorEqual(Version(9, 3, 1, 1)));
    EXPECT_EQ(Version(1, 2, 3, 4).toTuple(), std::make_tuple(1u, 2u, 3u, 4u));
}

struct TypeA {};
struct TypeB {};

TEST(UID, DistinctAcrossTypesAndThreads)
{
    EXPECT_NE(Utilities::UID<TypeA>::_id, 0);
    EXPECT_NE(Utilities::UID<TypeA>::_id, Utilities::UID<TypeB>::_id);

    // Sized before the threads start, so the references they capture stay valid, and each thread
    // fills its own vector without a lock.
    std::vector<std::vector<unsigned int>> perThread(8);
    std::vector<std::thread> threads;
    for (auto& ids : perThread) {
        threads.emplace_back([&ids] {
            for (int i = 0; i < 1000; ++i) {
                ids.push_back(Utilities::createUID());
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    std::set<unsigned int> all;
    for (const auto& ids : perThread) {
        all.insert(ids.begin(), ids.end());
    }
    // 8 threads times 1000 ids; a single duplicate would make the set smaller.
    EXPECT_EQ(all.size(), 8000u);
}

struct PingEvent : Utilities::CustomEvent<PingEvent> {};
struct PongEvent : Utilities::CustomEvent<PongEvent> {};

TEST(UID, CustomEventTypeIsTheTypeIdPlus1000)
{
    EXPECT_EQ(Utilities::CustomEvent<PingEvent>::_eventId, Utilities::UID<PingEvent>::_id + 1000);
    EXPECT_NE(Utilities::CustomEvent<PingEvent>::_eventId, Utilities::CustomEvent<PongEvent>::_eventId);
    PingEvent ping;
    EXPECT_EQ(static_cast<int>(ping.type()), Utilities::UID<PingEvent>::_id + 1000);
    // QEvent::User is 1000, so an id above 0 lands clear of Qt's own event types.
    EXPECT_GT(static_cast<int>(ping.type()), static_cast<int>(QEvent::User));
}

struct Widget {
    int value = 7;
};

TEST(SafePtr, RefusesNullAndUseAfterHandOver)
{
    try {
        SafePtr<Widget*> empty(nullptr);
        FAIL();
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "Resource is not valid");
    }
    EXPECT_THROW(SafePtr<std::shared_ptr<Widget>>(std::shared_ptr<Widget>()), Utilities::Exception);

    SafePtr<std::shared_ptr<Widget>> holder(std::make_shared<Widget>());
    EXPECT_EQ(holder->value, 7);
    // The conversion hands the resource over: a use count of 1 shows that holder kept no
    // reference.
    std::shared_ptr<Widget> taken = holder;
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken.use_count(), 1);
    try {
        (void)holder->value;
        FAIL();
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "Resource has already been relinquished");
    }
    // Handing over a second time throws as well, instead of yielding an empty pointer.
    EXPECT_THROW(static_cast<std::shared_ptr<Widget>>(holder), Utilities::Exception);

    Widget w;
    SafePtr<const Widget*> raw(&w);
    EXPECT_EQ(raw->value, 7);
}

} // namespace
