/*
 * Checks the tree template through two small node classes, one split at dots and one at colons.
 * The cases build a fresh root, change it with addChild and removeChild, and read it back with
 * getChild and findChildren. Lists of nodes are compared as sorted paths, because children sit in
 * an unordered map. Malformed paths, patterns and makePath inputs run from tables, and the last
 * test drives one tree from several threads.
 */
#include "utilities/NamespaceTree/NamespaceTreeNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace {

class DotNode : public Utilities::NamespaceTreeNode<DotNode> {
public:
    DotNode(const std::string& name, const std::string& path) : NamespaceTreeNode(name, path) {}
    static std::string delimiter() { return "."; }
    NodePtr createNode(const std::string& name, const std::string& path) override
    {
        ++s_created;
        return std::make_shared<DotNode>(name, path);
    }
    // Counts nodes made through createNode, so a root built directly is not included. It is shared
    // by all tests, and one that reads it must reset it first. A plain int is enough under
    // threads, since the concurrent test increments it only inside root.addChild, which holds the
    // root's lock.
    static int s_created;
};
int DotNode::s_created = 0;

class ColonNode : public Utilities::NamespaceTreeNode<ColonNode> {
public:
    ColonNode(const std::string& name, const std::string& path) : NamespaceTreeNode(name, path) {}
    static std::string delimiter() { return ":"; }
    NodePtr createNode(const std::string& name, const std::string& path) override
    {
        return std::make_shared<ColonNode>(name, path);
    }
};

// Sorting makes the result independent of map order. Repeated nodes stay in the list, which the
// test with two multi-level wildcards relies on.
std::vector<std::string> paths(const std::vector<std::shared_ptr<DotNode>>& nodes)
{
    std::vector<std::string> out;
    for (const auto& node : nodes) {
        out.push_back(node->getPath());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Every node below the root, as sorted paths: what "the tree is unchanged" compares.
std::vector<std::string> everything(const DotNode& root)
{
    std::vector<std::string> out;
    // A std::function, because the lambda has to call itself through the captured name. Each call
    // lists one level with "*" and then descends into every child found.
    std::function<void(const DotNode&)> walk = [&](const DotNode& node) {
        for (const auto& child : node.findChildren("*")) {
            out.push_back(child->getPath());
            walk(*child);
        }
    };
    walk(root);
    std::sort(out.begin(), out.end());
    return out;
}

// Only Utilities::Exception is turned into text; any other exception type escapes and fails the
// test. The marker for a normal return differs from every expected message, so a missing throw
// shows up as a mismatch.
std::string messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Utilities::Exception& e) {
        return e.what();
    }
    return "<no exception>";
}

struct BadPathCase {
    const char* name;
    const char* path;
};
// GoogleTest finds this by argument lookup and prints the case name instead of the struct's raw
// bytes.
void PrintTo(const BadPathCase& c, std::ostream* out)
{
    *out << c.name;
}

class BadPathTest : public ::testing::TestWithParam<BadPathCase> {};

TEST_P(BadPathTest, EveryOperationThrowsAndLeavesTheTreeAsItWas)
{
    DotNode root("Root", "Root");
    // The tree must hold something, otherwise the comparison at the end could not show a lost
    // node.
    root.addChild("a.b");
    const auto before = everything(root);
    const std::string expected = "path must be non-empty and not begin or end with '.'";
    const std::string path = GetParam().path;

    EXPECT_EQ(messageOf([&] { root.getChild(path); }), expected);
    EXPECT_EQ(messageOf([&] { root.addChild(path); }), expected);
    EXPECT_EQ(messageOf([&] { root.removeChild(path); }), expected);
    EXPECT_EQ(messageOf([&] { root.findChildren(path); }), expected);
    EXPECT_EQ(everything(root), before);
}

INSTANTIATE_TEST_SUITE_P(Paths, BadPathTest,
                         ::testing::Values(BadPathCase{"Empty", ""}, BadPathCase{"DelimiterAlone", "."},
                                           BadPathCase{"LeadingDelimiter", ".a"},
                                           BadPathCase{"TrailingDelimiter", "a.b."},
                                           BadPathCase{"TwoDelimitersOnly", ".."}),
                         [](const auto& info) { return std::string(info.param.name); });

// With ":" as delimiter a dot is an ordinary character: "a.b:c" splits into "a.b" and "c", so the
// root gets a child named "a.b" and none named "a".
TEST(NamespaceTreeNodeTest, ColonTreeNamesItsOwnDelimiterAndAcceptsDots)
{
    ColonNode root("Telvane", "Telvane");
    EXPECT_EQ(messageOf([&] { root.addChild(":x"); }), "path must be non-empty and not begin or end with ':'");
    const auto node = root.addChild("a.b:c");
    EXPECT_EQ(node->getPath(), "Telvane:a.b:c");
    EXPECT_EQ(root.getChild("a.b:c"), node);
    EXPECT_EQ(root.getChild("a"), nullptr);
}

// validatePath looks only at the ends of a path, so "a..b" passes and splits into "a", "" and "b".
// The running path grows from "Root.a" to "Root.a." and then "Root.a..b".
TEST(NamespaceTreeNodeTest, DoubledDelimiterMakesAChildWithAnEmptyName)
{
    DotNode root("Root", "Root");
    EXPECT_EQ(root.addChild("a..b")->getPath(), "Root.a..b");
    const auto empty = root.getChild("a")->findChildren("*");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty.front()->getName(), "");
    EXPECT_EQ(empty.front()->getPath(), "Root.a.");
    EXPECT_NE(root.getChild("a..b"), nullptr);
}

TEST(NamespaceTreeNodeTest, AddChildMakesMissingNodesAndReusesExistingOnes)
{
    DotNode root("Root", "Root");
    DotNode::s_created = 0;
    const auto c = root.addChild("a.b.c");
    EXPECT_EQ(DotNode::s_created, 3);
    // A final "**" matches exactly one level, so only the direct child is listed although three
    // nodes exist.
    EXPECT_EQ(paths(root.findChildren("**")), std::vector<std::string>{"Root.a"});
    EXPECT_EQ(root.getChild("a.b")->getPath(), "Root.a.b");
    EXPECT_EQ(c->getName(), "c");
    EXPECT_EQ(c->getPath(), "Root.a.b.c");

    const auto b = root.getChild("a.b");
    const auto d = root.addChild("a.b.d");
    EXPECT_EQ(DotNode::s_created, 4) << "the first two components must be reused";
    EXPECT_EQ(root.getChild("a.b"), b);
    EXPECT_EQ(root.getChild("a.b.c"), c);
    EXPECT_EQ(root.getChild("a.b.d"), d);
}

// The last component always goes through createNode and overwrites the parent's map entry, so the
// new node starts without children. "a" takes the single-component branch of addChild, "x.y" the
// one that first resolves a parent.
TEST(NamespaceTreeNodeTest, AddChildReplacesTheNodeAtTheEndOfThePath)
{
    DotNode root("Root", "Root");
    const auto old = root.addChild("a");
    root.addChild("a.b");
    const auto fresh = root.addChild("a");
    EXPECT_NE(fresh, old);
    EXPECT_EQ(root.getChild("a"), fresh);
    EXPECT_EQ(root.getChild("a.b"), nullptr);
    // The old node still works for whoever holds it, with its subtree, outside the tree.
    EXPECT_NE(old->getChild("b"), nullptr);

    const auto deep = root.addChild("x.y");
    root.addChild("x.y.z");
    const auto replaced = root.addChild("x.y");
    EXPECT_NE(replaced, deep);
    EXPECT_EQ(root.getChild("x.y.z"), nullptr);
}

// addChild starts the running path with the node's name, not its full path: below "Root.a.b" the
// new paths begin with "b". Lookup follows child names and ignores stored paths, so the root still
// finds the node under "a.b.c.d".
TEST(NamespaceTreeNodeTest, AddChildBelowAnInnerNodeStartsPathsWithThatNodesName)
{
    DotNode root("Root", "Root");
    const auto inner = root.addChild("a.b");
    const auto node = inner->addChild("c.d");
    EXPECT_EQ(inner->getChild("c")->getPath(), "b.c");
    EXPECT_EQ(node->getPath(), "b.c.d");
    EXPECT_EQ(root.getChild("a.b.c.d"), node);
}

TEST(NamespaceTreeNodeTest, RemoveChildTakesOutTheSubtreeButNotWhatOthersHold)
{
    DotNode root("Root", "Root");
    root.addChild("a.b.c");
    const auto b = root.getChild("a.b");
    root.removeChild("a.b");
    EXPECT_EQ(root.getChild("a.b"), nullptr);
    EXPECT_NE(root.getChild("a"), nullptr);
    EXPECT_NE(b->getChild("c"), nullptr);

    root.removeChild("a");
    EXPECT_EQ(root.getChild("a"), nullptr);
}

TEST(NamespaceTreeNodeTest, RemoveChildOfMissingNodesChangesNothing)
{
    DotNode root("Root", "Root");
    root.addChild("a.b");
    const auto before = everything(root);
    // Each call ends differently: "x.b" finds no parent, "a.x" has a parent but nothing to erase,
    // "x" is erased directly from the root's map, and "a.b.c.d" stops because "a.b.c" does not
    // exist.
    EXPECT_NO_THROW(root.removeChild("x.b"));
    EXPECT_NO_THROW(root.removeChild("a.x"));
    EXPECT_NO_THROW(root.removeChild("x"));
    EXPECT_NO_THROW(root.removeChild("a.b.c.d"));
    EXPECT_EQ(everything(root), before);
}

struct FindCase {
    const char* name;
    const char* pattern;
    // Must be written in sorted order, since it is compared with the output of paths().
    std::vector<std::string> expected;
};
void PrintTo(const FindCase& c, std::ostream* out)
{
    *out << c.name;
}

class FindChildrenTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindChildrenTest, MatchesTheLevelsTheWildcardsName)
{
    DotNode root("R", "R");
    // Puts an "x" at each depth from one to four; the nodes a, b, a.b and a.b.c arise on the way.
    for (const char* path : {"x", "a.x", "a.b.x", "a.b.c.x", "b.y", "b.x"}) {
        root.addChild(path);
    }
    EXPECT_EQ(paths(root.findChildren(GetParam().pattern)), GetParam().expected);
}

// "**" before another component takes at least one level, so "**.x" leaves out R.x, and "a.**.x"
// leaves out R.a.x. In "**.x" the wildcard covers a, b, a.b and a.b.c in turn.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FindChildrenTest,
    ::testing::Values(FindCase{"StarIsDirectChildren", "*", {"R.a", "R.b", "R.x"}},
                      FindCase{"DoubleStarAloneIsDirectChildren", "**", {"R.a", "R.b", "R.x"}},
                      FindCase{"ExactName", "a.b", {"R.a.b"}}, FindCase{"StarThenName", "*.x", {"R.a.x", "R.b.x"}},
                      FindCase{
                          "DoubleStarThenNameSkipsDirectChild", "**.x", {"R.a.b.c.x", "R.a.b.x", "R.a.x", "R.b.x"}},
                      FindCase{"NameThenDoubleStarIsOneLevel", "a.**", {"R.a.b", "R.a.x"}},
                      FindCase{"NoMatch", "q.*", {}}, FindCase{"StarStarMiddle", "a.**.x", {"R.a.b.c.x", "R.a.b.x"}}),
    [](const auto& info) { return std::string(info.param.name); });

// findChildren appends a node once for each way the pattern fits and does not drop repeats, so a
// caller that needs distinct nodes must filter them.
TEST(NamespaceTreeNodeTest, TwoMultiLevelWildcardsCanReachANodeTwice)
{
    DotNode root("R", "R");
    root.addChild("a.b.c.x");
    // a.b.c.x is reached with the first "**" spanning one level and the second two, or the other way.
    EXPECT_EQ(paths(root.findChildren("**.**.x")), (std::vector<std::string>{"R.a.b.c.x", "R.a.b.c.x"}));
}

struct MakePathCase {
    const char* name;
    std::vector<std::string> parts;
    const char* expected;
};
void PrintTo(const MakePathCase& c, std::ostream* out)
{
    *out << c.name;
}

class MakePathTest : public ::testing::TestWithParam<MakePathCase> {};

TEST_P(MakePathTest, JoinsNonEmptyParts)
{
    EXPECT_EQ(DotNode::makePath(GetParam().parts), GetParam().expected);
}

// The delimiter is added only once the path has text, so {"", "a", "b", ""} gives "a.b" with no
// dot at either end.
INSTANTIATE_TEST_SUITE_P(Parts, MakePathTest,
                         ::testing::Values(MakePathCase{"None", {}, ""}, MakePathCase{"OnlyEmpty", {"", ""}, ""},
                                           MakePathCase{"One", {"a"}, "a"},
                                           MakePathCase{"EmptyInside", {"a", "", "b"}, "a.b"},
                                           MakePathCase{"EmptyAtEnds", {"", "a", "b", ""}, "a.b"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NamespaceTreeNodeTest, ConcurrentAddFindAndRemoveKeepTheTreeWhole)
{
    DotNode root("R", "R");
    // Holds the threads back until all four have been started, so that their loops overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it. root and go are captured by
        // reference and outlive the threads, which are joined below.
        threads.emplace_back([&root, &go, t] {
            while (!go) {
                std::this_thread::yield();
            }
            const std::string mine = "t" + std::to_string(t);
            for (int i = 0; i < 300; ++i) {
                // Seven leaf names per thread are reused over 300 rounds. As 3 and 7 share no
                // factor, every name is removed in some rounds and added again in others.
                const std::string path = "shared." + mine + ".n" + std::to_string(i % 7);
                root.addChild(path);
                root.findChildren("**.n3");
                root.getChild(path);
                if (i % 3 == 0) {
                    root.removeChild(path);
                }
            }
        });
    }
    go = true;
    for (auto& thread : threads) {
        thread.join();
    }
    // Only leaves are ever removed, so t0 to t3 must all remain. A "shared" node created twice by
    // racing threads would lose some of them.
    EXPECT_EQ(root.findChildren("shared.*").size(), 4u);
}

} // namespace
