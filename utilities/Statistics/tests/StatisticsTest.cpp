/*
 * Exercises the statistics tree, the process-wide accessor to its root and the helpers that hang
 * trackers below a named node. Most tests build a private tree with Statistics::create, change it
 * through nodes or helpers, and compare the path keys of the flattened read-outs. The accessor is
 * state shared by the whole process, so tests that rely on it call ClearInstance() before and
 * after their work. The helper tests mostly turn on lifetime: which node goes away when a helper
 * is destroyed, renamed or told to remove its node, and which trackers survive that.
 */
#include "utilities/Statistics/Statistics.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Statistics/DataTracker.h"
#include "utilities/Statistics/DataTrackerHelper.h"
#include "utilities/Statistics/ExecutionDataTracker.h"
#include "utilities/Statistics/ExecutionDataTrackerHelper.h"
#include "utilities/Statistics/StatisticsAccessor.h"
#include "utilities/Statistics/ValueTracker.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

namespace {

using namespace Utilities;

// Makes a new moving average on each call, so trackers in one test never share their samples.
Math::IMovingAveragePtr window(double size)
{
    return std::make_shared<Math::SampleWindowMovingAverage>(size);
}

// Turns a throw into text so that a test can compare the whole message. A call that does not throw
// yields a marker that matches no expected message, and an exception not derived from
// std::exception passes through to the test framework.
std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no exception>";
}

// Reduces a read-out to its names. The ordered set makes the comparison independent of the order
// in which the map yields its entries.
template <typename Map> std::set<std::string> keys(const Map& map)
{
    std::set<std::string> result;
    for (const auto& entry : map) {
        result.insert(entry.first);
    }
    return result;
}

TEST(StatisticsTest, ReadOutsNameFullPaths)
{
    auto root = Statistics::create("R");
    auto k = root->createDataTracker("k", window(2), nullptr);
    auto c = root->addChild("c");
    auto t = std::make_shared<ValueTracker>("t", 1);
    c->addDataTracker(t);
    const auto trackers = root->getTrackerTree();
    EXPECT_EQ(keys(trackers), (std::set<std::string>{"R:k", "R:c:t"}));
    EXPECT_EQ(trackers.at("R:k"), k);
    EXPECT_EQ(trackers.at("R:c:t"), t);
    const auto nodes = root->getStatisticsTree();
    EXPECT_EQ(keys(nodes), (std::set<std::string>{"R", "R:c"}));
    EXPECT_EQ(nodes.at("R:c"), c);
    EXPECT_EQ(nodes.at("R"), root);
    // Keys start at the node that is read, so the same tracker is "c:t" from here and "R:c:t" from
    // the root. getPath() below still gives the full path.
    EXPECT_EQ(keys(c->getTrackerTree()), std::set<std::string>{"c:t"});
    EXPECT_EQ(c->getPath(), "R:c");
}

TEST(StatisticsTest, EmptyNamedNodeSharesItsParentsPath)
{
    auto root = Statistics::create("R");
    auto a = root->addChild("a");
    a->addDataTracker(std::make_shared<ValueTracker>("x", 1));
    // The doubled delimiter yields three components: the existing "a", a node with an empty name,
    // and "b" below that. The returned node is the last one.
    auto blank = root->addChild("a::b");
    const auto blankNode = a->findChildren("*").at(0);
    EXPECT_EQ(blankNode->getName(), "");
    blankNode->addDataTracker(std::make_shared<ValueTracker>("y", 1));
    // An empty component adds nothing to a path, so y sits one level deeper than x and yet reads
    // as its sibling.
    EXPECT_EQ(keys(root->getTrackerTree()), (std::set<std::string>{"R:a:x", "R:a:y"}));
    // The blank node's entry replaces its parent's.
    const auto nodes = root->getStatisticsTree();
    EXPECT_EQ(keys(nodes), (std::set<std::string>{"R", "R:a", "R:a:b"}));
    EXPECT_EQ(nodes.at("R:a"), blankNode);
    EXPECT_EQ(blank->getName(), "b");
}

TEST(StatisticsTest, FindReplaceAndDeleteTrackers)
{
    auto root = Statistics::create("R");
    auto child = root->addChild("c");
    child->addDataTracker(std::make_shared<ValueTracker>("t", 1));
    // The tracker exists under the child, but the root looks for a tracker whose own id is "c:t"
    // and has none.
    EXPECT_EQ(messageOf([&] { root->getIDataTracker("c:t"); }),
              "Utilities::Statistics::getIDataTracker - Data tracker c:t not found")
        << "a key is never walked as a path";
    // The message names getIDataTracker although getDataTracker was called, so a missing key is
    // reported by the inner lookup, before the type check tested next.
    EXPECT_EQ(messageOf([&] { root->getDataTracker("missing"); }),
              "Utilities::Statistics::getIDataTracker - Data tracker missing not found");

    root->addDataTracker(std::make_shared<ValueTracker>("value", 1));
    root->createExecutionDataTracker("exec", window(2), nullptr, 1000, 1000);
    // Both keys exist here. What fails is the type: getDataTracker accepts neither a ValueTracker
    // nor an execution tracker, and says so with a different message than for a missing key.
    EXPECT_EQ(messageOf([&] { root->getDataTracker("value"); }),
              "Utilities::Statistics::getDataTracker - DataTracker class for value is invalid");
    EXPECT_EQ(messageOf([&] { root->getDataTracker("exec"); }),
              "Utilities::Statistics::getDataTracker - DataTracker class for exec is invalid");

    // A second creation under one id takes over the entry without an error. The caller's shared
    // pointer keeps the first tracker alive.
    auto first = root->createDataTracker("bw", window(2), nullptr);
    auto second = root->createDataTracker("bw", window(2), nullptr);
    EXPECT_EQ(root->getDataTracker("bw"), second);
    first->update(4, 1);
    EXPECT_EQ(first->getAverage(), 4) << "a replaced tracker keeps working for its holder";

    EXPECT_THROW(root->createExecutionDataTracker("bad", window(2), nullptr, 0, 1), Exception);
    EXPECT_EQ(root->getAllDataTrackers().count("bad"), 0u) << "nothing stored on a constructor failure";

    EXPECT_FALSE(root->deleteDataTracker("missing"));
    // The three are value, exec and bw: the two creations of bw left one entry, and neither the
    // failed creation nor the failed delete changed anything.
    EXPECT_EQ(root->getAllDataTrackers().size(), 3u);
    EXPECT_TRUE(root->deleteDataTracker("bw"));
    EXPECT_EQ(keys(root->getAllDataTrackers()), (std::set<std::string>{"value", "exec"}));
}

TEST(StatisticsTest, ReadOutsWhileOtherThreadsChangeTheTree)
{
    auto root = Statistics::create("R");
    // The two atomics tie the threads together in both directions: reads tells the writer when it
    // may finish, and stop tells the reader that it has.
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> reads{0};
    // The writer keeps changing the tree until the reader has read it a number of times, so the
    // reads overlap the changes however the two threads are scheduled.
    std::thread writer([&] {
        for (int i = 0; i < 300 || reads.load() < 20; ++i) {
            // Seven names are reused so that adding and removing hit the same nodes. Pass 0 adds
            // n0 and removes n3; n0 itself goes in pass 4, since (4 + 3) % 7 is 0, and comes back
            // in pass 7.
            auto node = root->addChild("n" + std::to_string(i % 7) + ":leaf");
            node->addDataTracker(std::make_shared<ValueTracker>("t" + std::to_string(i), 1));
            root->removeChild("n" + std::to_string((i + 3) % 7));
        }
        stop = true;
    });
    while (!stop.load()) {
        for (const auto& entry : root->getTrackerTree()) {
            // rfind with position 0 can match only at the start, so this checks the prefix of the
            // key.
            EXPECT_EQ(entry.first.rfind("R:n", 0), 0u);
        }
        // The result is dropped on purpose: the call is here to walk the nodes while the writer
        // changes them.
        root->getStatisticsTree();
        ++reads;
    }
    writer.join();
    EXPECT_GE(reads.load(), 20u);
}

// Clears the process-wide accessor on both sides of a test, so that neither an earlier test nor
// this one can decide the root name that the next test sees.
class AccessorTest : public ::testing::Test {
protected:
    void SetUp() override { StatisticsAccessor::ClearInstance(); }
    void TearDown() override { StatisticsAccessor::ClearInstance(); }
};

TEST_F(AccessorTest, FirstNameWinsAndInitializeReplacesTheRoot)
{
    auto accessor = StatisticsAccessor::instance("Telvane");
    // The name matters only to the call that creates the accessor. Later calls get the same
    // object, whatever name they pass.
    EXPECT_EQ(StatisticsAccessor::instance("Root"), accessor);
    EXPECT_EQ(accessor->root()->getName(), "Telvane");
    accessor->root()->createDataTracker("k", window(2), nullptr);
    accessor->root()->addChild("c");
    EXPECT_EQ(keys(accessor->getAllDataTrackers()), std::set<std::string>{"Telvane:k"});
    EXPECT_EQ(keys(accessor->getAllStatistics()), (std::set<std::string>{"Telvane", "Telvane:c"}));

    StatisticsAccessor::Initialize("Fresh");
    // The pointer obtained before Initialize sees the new root, so the root is exchanged inside
    // the accessor and holders need not fetch it again.
    EXPECT_TRUE(accessor->getAllDataTrackers().empty());
    EXPECT_EQ(keys(accessor->getAllStatistics()), std::set<std::string>{"Fresh"});
    EXPECT_EQ(StatisticsAccessor::delimiter(), ":");
    // Empty parts are dropped before joining, so no leading, trailing or doubled delimiter
    // appears.
    EXPECT_EQ(StatisticsAccessor::makePath({"", "a", "", "b", ""}), "a:b");
}

TEST_F(AccessorTest, InitializeWithRootBeforeAnyInstanceAndClearInstance)
{
    auto host = Statistics::create("Telvane");
    StatisticsAccessor::Initialize(host);
    // A root handed over in advance wins over the name given to the first instance() call.
    EXPECT_EQ(StatisticsAccessor::instance("Other")->root(), host);
    StatisticsAccessor::ClearInstance();
    EXPECT_EQ(StatisticsAccessor::instance("Second")->root()->getName(), "Second");
}

TEST_F(AccessorTest, ConcurrentFirstUseSeesOneAccessorWithItsRoot)
{
    // Sized before the threads start: each thread writes its own slot and the slots are read after
    // the joins, so the vectors need no lock.
    std::vector<std::shared_ptr<StatisticsAccessor>> seen(8);
    std::vector<StatisticsPtr> roots(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop goes on changing i while the threads
        // run.
        threads.emplace_back([&, i] {
            seen[i] = StatisticsAccessor::instance("Name" + std::to_string(i));
            roots[i] = seen[i]->root();
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (int i = 0; i < 8; ++i) {
        // Which of the eight names wins depends on scheduling, so the test compares the objects
        // and leaves the name alone.
        EXPECT_EQ(seen[i], seen[0]);
        ASSERT_TRUE(roots[i]) << "an accessor is never seen without its root";
        EXPECT_EQ(roots[i], roots[0]);
    }
}

TEST(DataTrackerHelperTest, TwoHelpersWithOneName)
{
    auto root = Statistics::create("R");
    // Held by pointer so that the test can destroy this helper while the second one is still in
    // use.
    auto first = std::make_unique<DataTrackerHelper>("Renderer", root);
    *first += std::make_shared<ValueTracker>("a", 1);
    DataTrackerHelper second("Renderer", root);
    second += std::make_shared<ValueTracker>("b", 1);
    EXPECT_EQ(keys(root->getTrackerTree()), std::set<std::string>{"R:Renderer:b"})
        << "the second node replaced the first";
    // The first helper's own node has already been replaced. Its destructor removes by name, and
    // so takes away the node that belongs to the second.
    first.reset();
    EXPECT_TRUE(root->getTrackerTree().empty()) << "destroying either removes the node of that name";
    EXPECT_FALSE(root->getChild("Renderer"));
    EXPECT_EQ(second[0]->getId(), "b") << "its trackers stay usable";
}

TEST(DataTrackerHelperTest, NestedNameRenameAndReRoot)
{
    auto root = Statistics::create("R");
    {
        DataTrackerHelper helper("Conn:Session1", root);
        helper += std::make_shared<ValueTracker>("t", 1);
        EXPECT_EQ(keys(root->getTrackerTree()), std::set<std::string>{"R:Conn:Session1:t"});
        EXPECT_EQ(helper.statisticsPath(), "Conn:Session1");

        helper.setStatisticsName("Other");
        EXPECT_EQ(helper[0]->getId(), "NullDataTracker") << "the list was emptied";
        EXPECT_THROW(helper.getDataTracker(0), std::out_of_range);
        EXPECT_TRUE(root->getChild("Other")->getAllDataTrackers().empty());
        // Renaming removes the node of the old name at once, without waiting for the destructor.
        EXPECT_FALSE(root->getChild("Conn:Session1"));
    }
    EXPECT_TRUE(root->getChild("Conn")) << "only the last component is removed";
    EXPECT_FALSE(root->getChild("Other"));

    auto other = Statistics::create("S");
    DataTrackerHelper helper("", root);
    helper.setStatsRoot(other);
    helper += std::make_shared<ValueTracker>("direct", 1);
    // The tracker lands on the new root itself, with no level in between.
    EXPECT_EQ(keys(other->getTrackerTree()), std::set<std::string>{"S:direct"});
    EXPECT_EQ(helper.getDataTracker(0)->getId(), "direct");

    helper.setStatisticsName("N");
    helper.createTracker<ValueTracker>("made", 1)->addSample(3);
    helper.removeCreatedStats();
    EXPECT_FALSE(other->getChild("N"));
    // Index 0 is now "made" and no longer "direct", because the rename emptied the list. Removing
    // the node leaves the list alone, so the sample of 3 can still be read.
    EXPECT_EQ(helper[0]->getAverage(), 3) << "the list stays after removal";
    // With its node removed the helper has nowhere to register a tracker, so adding throws.
    EXPECT_THROW(helper += std::make_shared<ValueTracker>("late", 1), Exception);
}

TEST(DataTrackerHelperTest, WithoutNodeAndInvalidName)
{
    StatisticsAccessor::ClearInstance();
    DataTrackerHelper helper;
    EXPECT_EQ(messageOf([&] { helper += std::make_shared<ValueTracker>("t", 1); }),
              "Utilities::DataTrackerHelper::operator+= - No valid stats. Missing Statistics Path");
    // The same message as above shows that createTracker registers its tracker through operator+=.
    EXPECT_EQ(messageOf([&] { helper.createTracker<ValueTracker>("t", 1); }),
              "Utilities::DataTrackerHelper::operator+= - No valid stats. Missing Statistics Path");
    ExecutionDataTrackerHelper execution;
    EXPECT_EQ(messageOf([&] { execution.addExecutionTracker("e", window(2), nullptr); }), "Resource is not valid");

    auto root = Statistics::create("R");
    // A delimiter at either end makes a path invalid, both in the constructor and in a rename.
    EXPECT_THROW(DataTrackerHelper(":bad", root), Exception);
    DataTrackerHelper renamed("ok", root);
    EXPECT_THROW(renamed.setStatisticsName("bad:"), Exception);
    // The rejected path stays stored after the throw. The removal below runs in that state and
    // must not throw.
    EXPECT_EQ(renamed.statisticsPath(), "bad:");
    renamed.removeCreatedStats();
    StatisticsAccessor::ClearInstance();
}

TEST(DataTrackerHelperTest, ExecutionTrackersWithStandardWindows)
{
    auto root = Statistics::create("R");
    ExecutionDataTrackerHelper helper("Compositor", root);
    for (const char* step : {"Draw", "Swap"}) {
        helper.addExecutionTracker(step, window(ExecutionDataTrackerHelper::s_defaultSampleSize), nullptr);
    }
    EXPECT_EQ(keys(root->getTrackerTree()), (std::set<std::string>{"R:Compositor:Draw", "R:Compositor:Swap"}));
    // Indexes follow the order of addition, so Draw is 0 and Swap is 1.
    EXPECT_EQ(helper[1]->getId(), "Swap");
    EXPECT_TRUE(std::dynamic_pointer_cast<ExecutionDataTracker>(helper[0]));
    helper[0]->addSample(4);
    EXPECT_EQ(helper[0]->getAverage(), 4);
}

TEST(DataTrackerHelperTest, DefaultRootIsTheProcessRoot)
{
    StatisticsAccessor::ClearInstance();
    StatisticsAccessor::instance("Telvane");
    {
        // A null root makes the helper use the accessor's root, which is why the key below begins
        // with "Telvane".
        DataTrackerHelper helper("Ui", nullptr);
        helper += std::make_shared<ValueTracker>("fps", 1);
        EXPECT_EQ(keys(StatisticsAccessor::instance("Root")->getAllDataTrackers()),
                  std::set<std::string>{"Telvane:Ui:fps"});
    }
    // Leaving the block destroyed the helper, which took its node and tracker out of the process
    // root.
    EXPECT_TRUE(StatisticsAccessor::instance("Root")->getAllDataTrackers().empty());
    StatisticsAccessor::ClearInstance();
}

} // namespace
