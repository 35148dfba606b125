// The structure of graphs: tasks, pins, connections, merges and splits, checks and dumps.
#include "mediaStream/Morvel/Morvel.h"

#include "mediaStream/Morvel/testing/MorvelFixture.h"
#include "mediaStream/Morvel/testing/TestTasks.h"

#include <gtest/gtest.h>

namespace {

using namespace MorvelTesting;

// Adds nothing to the base fixture but gives the cases below their suite name; GraphClosed at the
// end uses plain TEST because it must run without that fixture.
class Graph : public MorvelFixture {};

class TwoPinTask : public Morvel::Task {
public:
    explicit TwoPinTask(const std::string& name) : Morvel::Task(name, "TwoPinTask", false)
    {
        // The pins go in as b, then a, so creation order and sorted order differ and the pin order
        // test can tell the two getters apart.
        addInputPin("in", "b", "");
        addInputPin("in", "a", "");
    }
    void commence() override {}
    void conclude() override {}
    bool process(const std::string&, const std::vector<Morvel::Media*>&, Morvel::Output&) override { return true; }
};

TEST_F(Graph, ConnectingMergesAndDisconnectingSplits)
{
    Morvel::Task* source = new CountingSource("g.source", 1);
    Morvel::Task* sink = new RecordingSink("g.sink");
    EXPECT_FALSE(Morvel::isConnected(source, sink));
    // Each unconnected task counts as a graph of its own. The leading spaces in the searched text
    // keep a count such as 12 from matching.
    EXPECT_NE(Morvel::status2string().find("  2 graphs\n"), std::string::npos);
    Morvel::connect(source, "out", "pin", "pin", "in", sink);
    EXPECT_TRUE(Morvel::isConnected(source, sink));
    // Connecting changes no task count; it only merges two graphs into one. The whole text is
    // compared, so the created count of 2 also requires that tasks made by earlier cases are not
    // counted here.
    EXPECT_EQ(Morvel::status2string(),
              "Morvel Status:\n  2 tasks created so far\n  2 tasks currently existing\n  1 graphs\n");
    EXPECT_NE(Morvel::graphs2string().find("Morvel currently has 1 graph.\n"), std::string::npos);
    EXPECT_EQ(Morvel::graph2string(source),
              "Stopped\n[g.source] [out] [pin] (Number) -> (Number) [pin] [in] [g.sink]\n");
    EXPECT_EQ(thrownText([&] { Morvel::connect(source, "out", "pin", "pin", "in", sink); }),
              "Morvel::connect: Cannot make the connection [g.source] [out] [pin] (Number) !->! (Number) [pin] [in] "
              "[g.sink] because the connection already exists.");
    // The consumer's end is enough to identify the connection. It is given as pin, then group, as
    // in the second half of connect; the producer's half of connect takes group, then pin.
    Morvel::disconnect("pin", "in", sink);
    EXPECT_FALSE(Morvel::isConnected(source, sink));
    EXPECT_NE(Morvel::graphs2string().find("Morvel currently has 2 graphs.\n"), std::string::npos);
    Morvel::destroy(source);
    Morvel::destroy(sink);
    EXPECT_EQ(Morvel::findTask("g.sink"), nullptr);
}

TEST_F(Graph, ConnectionsCheckPinsAndTypes)
{
    Morvel::Task* video = new CountingSource("g.video", 1, "Video");
    Morvel::Task* image = new RecordingSink("g.image", {"pin"}, "Image_Raw");
    Morvel::Task* any = new RecordingSink("g.any", {"pin"}, "");
    EXPECT_EQ(thrownText([&] { Morvel::connect(video, "out", "pin", "pin", "in", image); }),
              "Morvel::connect: Cannot make the connection [g.video] [out] [pin] !(Video)! -> !(Image_Raw)! [pin] [in] "
              "[g.image] because the types do not match.");
    // The types of these two tasks do not match either, yet the message is about the group: names
    // are looked up before types are compared.
    EXPECT_EQ(thrownText([&] { Morvel::connect(video, "nope", "pin", "pin", "in", image); }),
              "Morvel::connect: The task [g.video] does not have an output group named [nope].  Current Task structure "
              "is\n[g.video] [out] [pin] (Video) ->");
    EXPECT_EQ(thrownText([&] { Morvel::connect(video, "out", "pin", "pin", "in", nullptr); }),
              "Morvel::connect: Consumer Task is null.");
    // Only the consumer's declared type differs from the first refused attempt, so the type
    // comparison alone decides between the two outcomes.
    Morvel::connect(video, "out", "pin", "pin", "in", any);
    std::string finding;
    // The refused attempts must have left no connection behind, so image still has its input pin
    // open. The open end is written on the left of the arrow for an input and on the right for an
    // output.
    EXPECT_FALSE(Morvel::isFullyConnected(image, finding));
    EXPECT_EQ(finding, "-> [pin] [in] [g.image] is not connected\n");
    // The task any is missing from this list because it is now in the same graph as video, while
    // image is still a graph of its own.
    for (Morvel::Task* task : {video, image})
        Morvel::destroy(task);
}

TEST_F(Graph, PinsKeepTheirCreationOrderAndEmptyGroupsGo)
{
    TwoPinTask* task = new TwoPinTask("g.twoPins");
    std::vector<std::string> pins;
    task->getInputPins("in", pins);
    EXPECT_EQ(pins, (std::vector<std::string>{"a", "b"}));
    // The same vector is passed again without being cleared; the comparison with exactly two names
    // shows that the getter replaces its contents instead of appending.
    task->getOrderedInputPins("in", pins);
    EXPECT_EQ(pins, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(
        thrownText([&] { task->addInputPin("in", "a", ""); }),
        "Morvel::Task::addInputPin: The input group [in] of Task [g.twoPins] already has an input pin named [a].");
    // A group lives only as long as it has pins. After the second removal the group is gone, so
    // asking for its pins throws instead of giving an empty list.
    task->removeInputPin("in", "b");
    task->removeInputPin("in", "a");
    std::vector<std::string> groups;
    task->getInputGroups(groups);
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(thrownText([&] { task->getInputPins("in", pins); }),
              "Morvel::Task::getInputPins(in): The Task [g.twoPins] does not have such an input group.");
    // A name stays taken while its task exists. The refused constructor must leave the first task
    // registered, since that one is destroyed below.
    EXPECT_EQ(thrownText([] { new TwoPinTask("g.twoPins"); }),
              "Morvel::Task: There is already a Task named [g.twoPins].");
    Morvel::destroy(task);
}

TEST_F(Graph, StartRefusesAGraphWithoutCallbackAndAnIncompleteGraph)
{
    Morvel::Task* source = new CountingSource("g.lonely", 1);
    Morvel::Task* sink = new RecordingSink("g.lonelySink");
    Morvel::connect(source, "out", "pin", "pin", "in", sink);
    // The graph is fully connected here, so the absent callback is the only reason left for the
    // refusal. The connection is cut afterwards to test the opposite case, a callback with an open
    // pin.
    EXPECT_EQ(thrownText([&] { Morvel::start(source); }), "Morvel::start: conncludeCallback function is not provided.");
    Morvel::disconnect("pin", "in", sink);
    Conclusions conclusions;
    EXPECT_EQ(thrownText([&] { Morvel::start(source, Conclusions::callback, &conclusions, ""); }),
              "Morvel::start: Graph is not fully connected; finish connecting pins first. [g.lonely] [out] [pin] -> is "
              "not connected\n");
    // A refused start must not leave the graph in a half-started state; the tasks can still be
    // destroyed as stopped ones.
    EXPECT_EQ(source->getGraphState(), "stopped");
    Morvel::destroy(source);
    Morvel::destroy(sink);
}

TEST_F(Graph, ThreadCountsAreChecked)
{
    EXPECT_EQ(thrownText([] { Morvel::setNumThreads(0); }),
              "Morvel::setNumThreads(0): Number of threads cannot be zero.");
    EXPECT_EQ(thrownText([] { Morvel::setNumThreads(101); }),
              "Morvel::setNumThreads(101): The number of threads is unreasonably large.");
    // The accepted range is 1 to 100. Threads are numbered from 0, so index 99 in the dump proves
    // that the hundredth one exists.
    Morvel::setNumThreads(100);
    EXPECT_EQ(Morvel::getNumThreads(), 100u);
    EXPECT_NE(Morvel::threads2string().find(" 99: Not scheduled\n"), std::string::npos);
    // The number can also be lowered while the framework is open, here from 100 to 2.
    Morvel::setNumThreads(2);
    EXPECT_EQ(Morvel::getNumThreads(), 2u);
}

TEST(GraphClosed, EverythingNeedsAnOpenFramework)
{
    EXPECT_EQ(thrownText([] { new RecordingSink("closed"); }),
              "Task constructor: First use Morvel::begin() to start services.");
    EXPECT_EQ(thrownText([] { Morvel::setNumThreads(2); }),
              "Morvel::setNumThreads: First use Morvel::begin() to start services.");
    EXPECT_EQ(thrownText([] { Morvel::graphs2string(); }),
              "Morvel::graphs2string: First use Morvel::begin() to start services.");
    // Both arguments are null, but the message speaks of the framework: whether it is open is
    // checked before the arguments are.
    EXPECT_EQ(thrownText([] { _morvelAddMonitor(nullptr, nullptr); }),
              "_morvelAddMonitor: First use Morvel::begin() to start services.");
}

} // namespace
