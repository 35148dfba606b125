/*
 * Checks how key tables are registered with a category and how transactions pick nodes from them
 * and carry values. Registration turns a flat table linked by parent pointers into nodes with a
 * full key, a depth and an index; a transaction then builds a tree of the chosen nodes, which can
 * be read back, walked branch by branch through handlers, or dumped. TkeyTest registers one
 * seven-node table for each test and opens a transaction on it, and a second fixture feeds tables
 * that must be refused. Results are judged by return codes, by the tree's shape and by log text.
 * The transaction points into the table, so it has to end before the category is unregistered.
 */
#include "transport/src/dtree/tkey.h"
#include "transport/src/log/logApi.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds one table entry from what a caller declares; the other five fields start as null or zero.
// The values are positional, so they must follow the order of the fields in tkeyMnode_t.
#define NODE(parentNode, nodeName, keyByte, nodeType, maximum)                                                         \
    tkeyMnode_t                                                                                                        \
    {                                                                                                                  \
        (parentNode), (nodeName), (keyByte), (nodeType), (maximum), nullptr, 0, nullptr, 0, nullptr                    \
    }

class TkeyTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        openCategory(TKEY_CATEGORY);
        // A feature "62" with one setting, a sub-branch with two leaves (one xdata of 24 bytes)
        // and a nested branch with one leaf.
        m_table = {
            NODE(nullptr, "top", 62, TKEY_BRANCH, 0),        NODE(nullptr, "top_br", 2, TKEY_BRANCH, 0),
            NODE(nullptr, "top_br_a", 13, TKEY_U32, 0),      NODE(nullptr, "top_br_inner", 21, TKEY_BRANCH, 0),
            NODE(nullptr, "top_br_inner_x", 24, TKEY_I8, 0), NODE(nullptr, "top_br_blob", 42, TKEY_XDATA, 24),
            NODE(nullptr, "top_setting", 63, TKEY_U16, 0),
        };
        // Parents are linked only now because the elements have no address before the vector is
        // filled.
        m_table[1].parent = &m_table[0];
        m_table[2].parent = &m_table[1];
        m_table[3].parent = &m_table[1];
        m_table[4].parent = &m_table[3];
        m_table[5].parent = &m_table[1];
        m_table[6].parent = &m_table[0];
        // Accepted because parents stand before their children and sibling keys rise: 2 and 63
        // below top, then 13, 21 and 42 below top_br.
        ASSERT_EQ(tkeyRegister(&m_category, m_table.data(), m_table.size(), nullptr), 0);
        ASSERT_EQ(tkeyTransactionConstructor(&m_transaction, &m_category), 0);
    }

    void TearDown() override
    {
        // First the transaction, whose nodes refer to table entries, then the category that holds
        // the table.
        tkeyTransactionDestructor(&m_transaction);
        tkeyUnregister(&m_category);
        TransportTest::TearDown();
    }

    // The text is built in a local buffer, so it is copied into a std::string before the buffer
    // goes away.
    std::string keyOf(const tkeyMnode_t& node)
    {
        char text[TKEY_TEXT_BYTES] = {};
        return tkeyFkeyToString(node.fullKey, node.depth, text, sizeof(text));
    }

    // Every node of the transaction, depth first, as "name" or "name=value" for set leaves.
    std::vector<std::string> shape(const tkeyTnode_t* list)
    {
        std::vector<std::string> out;
        for (const tkeyTnode_t* n = list; n != nullptr; n = n->next) {
            std::string item = n->mnode->name;
            // A leaf that was only asked for has no value yet and shows as its bare name, just
            // like a branch.
            if (n->flags & TKEY_VALUE_SET) {
                item += "=" + std::to_string(n->value);
            }
            out.push_back(item);
            // The children follow their parent directly, before its next sibling. A parent's entry
            // therefore always stands ahead of everything below it.
            auto below = shape(n->childHead);
            out.insert(out.end(), below.begin(), below.end());
        }
        return out;
    }

    // The id 7 becomes the first part of each full key, as in 7.62.
    tkeyCategory_t m_category{7, nullptr};
    // Tests refer to entries by index: 2 is top_br_a, 4 top_br_inner_x, 5 top_br_blob and 6
    // top_setting. Parent links and transactions point into the vector, so it must not grow or
    // shrink after SetUp.
    std::vector<tkeyMnode_t> m_table;
    tkeyTransaction_t m_transaction{};
};

TEST_F(TkeyTest, RegistrationGivesFullKeysAndDepths)
{
    EXPECT_EQ(keyOf(m_table[0]), "7.62");
    EXPECT_EQ(keyOf(m_table[2]), "7.62.2.13");
    // Category id first, then the key bytes from the root down: 7, then 62, 2, 21 and 24. The
    // depth of 5 counts the category id too.
    EXPECT_EQ(keyOf(m_table[4]), "7.62.2.21.24");
    EXPECT_EQ(m_table[4].depth, 5u);
    EXPECT_EQ(m_table[6].index, 6u);
}

// A table that registration must refuse. Entry 0 is the root branch, the others are leaves named
// first and second.
struct BadTable {
    const char* name;
    std::vector<uint8_t> keys; // key bytes in table order
    std::vector<int> parents;  // index of each entry's parent, -1 for none
    std::string message;
};

// Test names carry the case name; the listing shows nothing more.
void PrintTo(const BadTable& c, std::ostream* os)
{
    *os << c.name;
}

class TkeyBadTableTest : public VessaTesting::TransportTest, public ::testing::WithParamInterface<BadTable> {};

TEST_P(TkeyBadTableTest, RegistrationRefusesTheTable)
{
    const BadTable& bad = GetParam();
    std::vector<tkeyMnode_t> table;
    for (size_t i = 0; i < bad.keys.size(); ++i) {
        // Only entry 0 is a branch, which is what lets a case name a leaf as parent.
        table.push_back(NODE(nullptr, "node", bad.keys[i], i == 0 ? TKEY_BRANCH : TKEY_U8, 0));
        table.back().name = i == 0 ? "root" : (i == 1 ? "first" : "second");
    }
    // A second pass, because push_back may move the elements and a case may name a parent that
    // stands later in the table.
    for (size_t i = 0; i < bad.keys.size(); ++i) {
        table[i].parent = bad.parents[i] < 0 ? nullptr : &table[static_cast<size_t>(bad.parents[i])];
    }
    tkeyCategory_t category{3, nullptr};
    EXPECT_EQ(tkeyRegister(&category, table.data(), table.size(), nullptr), 7);
    EXPECT_TRUE(m_log.contains(bad.message)) << bad.message;
    tkeyUnregister(&category);
}

// The cases use category 3. In outOfOrder, keys 5 and then 4 below root 1 give 3.1.5 followed by
// 3.1.4, a falling order. In childBeforeParent, first names entry 2, which comes after it; in
// leafAsParent, second names entry 1, a leaf.
INSTANTIATE_TEST_SUITE_P(
    Tables, TkeyBadTableTest,
    ::testing::Values(
        BadTable{"outOfOrder", {1, 5, 4}, {-1, 0, 0}, "Out of order key 3.1.4 for second after first (3.1.5)"},
        BadTable{"identical", {1, 5, 5}, {-1, 0, 0}, "Identical full key 3.1.5 for second and first"},
        BadTable{"childBeforeParent", {1, 5, 4}, {-1, 2, 0}, "Could not find parent for tkey node first"},
        BadTable{"leafAsParent", {1, 5, 4}, {-1, 0, 1}, "Parent first of tkey node second is not a branch"}),
    [](const ::testing::TestParamInfo<BadTable>& info) { return info.param.name; });

TEST(TkeyText, KeyTooLongForTheBufferEndsInAnExclamationMark)
{
    // All six bytes would need 23 characters, 100.200.201.202.203.204. The result is cut to 18
    // characters plus the mark, while two bytes fit as they are.
    const uint8_t key[] = {100, 200, 201, 202, 203, 204};
    char text[TKEY_TEXT_BYTES];
    EXPECT_STREQ(tkeyFkeyToString(key, 2, text, sizeof(text)), "100.200");
    tkeyFkeyToString(key, sizeof(key), text, sizeof(text));
    EXPECT_EQ(std::strlen(text), 19u);
    EXPECT_EQ(text[18], '!');
    // One byte cannot hold both a mark and a terminator, so it is left alone. Only the first
    // character is compared, as there is no terminated string to read.
    char tiny[1] = {'q'};
    EXPECT_EQ(tkeyFkeyToString(key, 2, tiny, sizeof(tiny))[0], 'q');
}

TEST_F(TkeyTest, AddingTheTopBranchAddsTheWholeTableUnset)
{
    ASSERT_NE(tkeyTransactionAdd(&m_transaction, &m_table[0]), nullptr);
    EXPECT_EQ(shape(m_transaction.head), (std::vector<std::string>{"top", "top_br", "top_br_a", "top_br_inner",
                                                                   "top_br_inner_x", "top_br_blob", "top_setting"}));
    // The counts cover direct children only: top has the branch top_br and the leaf top_setting,
    // and top_br has one branch and two leaves.
    EXPECT_EQ(m_transaction.head->branchCount, 1u);
    EXPECT_EQ(m_transaction.head->leafCount, 1u);
    EXPECT_EQ(m_transaction.head->childHead->branchCount, 1u);
    EXPECT_EQ(m_transaction.head->childHead->leafCount, 2u);
}

TEST_F(TkeyTest, AddingALeafAddsOnlyItsChainAndSiblingsStayOrdered)
{
    tkeyValue_t v{7, 1};
    // The leaf lies four levels down, so its three ancestors are created with it, but none of
    // their other children.
    ASSERT_EQ(tkeyAddSetValue(&m_transaction, &m_table[4], TKEY_I8, &v), 0);
    EXPECT_EQ(shape(m_transaction.head),
              (std::vector<std::string>{"top", "top_br", "top_br_inner", "top_br_inner_x=7"}));
    tkeyValue_t s{1000, 2};
    ASSERT_EQ(tkeyAddSetValue(&m_transaction, &m_table[6], TKEY_U16, &s), 0);
    // Key 13 is added after the branch with key 21 and must still be placed before it. It carries
    // no value, so it shows without one.
    ASSERT_EQ(tkeyAddGetNode(&m_transaction, &m_table[2], TKEY_U32), 0);
    EXPECT_EQ(shape(m_transaction.head), (std::vector<std::string>{"top", "top_br", "top_br_a", "top_br_inner",
                                                                   "top_br_inner_x=7", "top_setting=1000"}));
    EXPECT_EQ(m_transaction.head->childHead->branchCount, 1u);
    // The blob was never asked for, so top_br counts a single leaf.
    EXPECT_EQ(m_transaction.head->childHead->leafCount, 1u);
}

TEST_F(TkeyTest, SameLeafTwiceFailsAndKeepsTheFirst)
{
    tkeyValue_t first{5, 4};
    tkeyValue_t second{6, 4};
    ASSERT_EQ(tkeyAddSetValue(&m_transaction, &m_table[2], TKEY_U32, &first), 0);
    // The refusal must come before anything is written: the lookup below still finds 5, not 6.
    EXPECT_EQ(tkeyAddSetValue(&m_transaction, &m_table[2], TKEY_U32, &second), 7);
    tkeyValue_t out{};
    EXPECT_EQ(tkeyFindValue(&m_transaction, &m_table[2], TKEY_U32, &out), 0);
    EXPECT_EQ(out.value, 5u);
    EXPECT_TRUE(m_log.contains("can't add node already present top_br_a, 7.62.2.13"));
}

TEST_F(TkeyTest, ExternalDataKeepsAtMostItsMaximumAsAPrivateCopy)
{
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i);
    }
    // For external data the value field carries the address and the length field the number of
    // bytes.
    tkeyValue_t v{reinterpret_cast<uint64_t>(bytes.data()), bytes.size()};
    ASSERT_EQ(tkeyAddSetValue(&m_transaction, &m_table[5], TKEY_XDATA, &v), 0);
    // Changed after the add: a transaction that kept only the address would now show 0xEE instead
    // of 3.
    bytes[3] = 0xEE;
    tkeyValue_t out{};
    ASSERT_EQ(tkeyFindValue(&m_transaction, &m_table[5], TKEY_XDATA, &out), 0);
    // 100 bytes were offered, and the table allows this leaf 24.
    EXPECT_EQ(out.length, 24u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(out.value)[3], 3) << "the transaction holds its own copy";
    // A null address with a length of 4 has nothing to copy from and is refused. The blob is the
    // only child added to top_br, so childTail is that leaf.
    tkeyValue_t null{0, 4};
    EXPECT_EQ(tkeyWriteValue(m_transaction.head->childHead->childTail, TKEY_XDATA, &null), 7);
    tkeyTransactionDump(&m_transaction);
    EXPECT_TRUE(m_log.contains("(top_br_blob) 24 bytes"));
    EXPECT_TRUE(m_log.contains("  0x00000  00 01 02 03"));
}

TEST_F(TkeyTest, ReadingRequestedButUnfilledLeafGivesNotSet)
{
    ASSERT_EQ(tkeyAddGetNode(&m_transaction, &m_table[2], TKEY_U32), 0);
    tkeyValue_t out{};
    // Three situations, two codes: 1 means the leaf is there but has no value yet, 7 that it was
    // never added or is asked for with the wrong type.
    EXPECT_EQ(tkeyFindValue(&m_transaction, &m_table[2], TKEY_U32, &out), 1);
    EXPECT_EQ(tkeyFindValue(&m_transaction, &m_table[6], TKEY_U16, &out), 7) << "never added";
    EXPECT_EQ(tkeyFindValue(&m_transaction, &m_table[2], TKEY_U8, &out), 7) << "wrong type";
    EXPECT_EQ(tkeyAddGetNode(&m_transaction, &m_table[6], TKEY_U32), 7);
    EXPECT_TRUE(m_log.contains("tkeyAddGetNode type mismatch 5 != 3 top_setting"));
}

TEST_F(TkeyTest, NodeOfAnotherCategoryIsRefused)
{
    tkeyCategory_t other{9, nullptr};
    tkeyTransaction_t foreign;
    tkeyTransactionConstructor(&foreign, &other);
    EXPECT_EQ(tkeyTransactionAdd(&foreign, &m_table[2]), nullptr);
    // The 7 is the category of the node, the 9 that of the transaction.
    EXPECT_TRUE(m_log.contains("category mismatch 7 != 9"));
    tkeyTransactionDestructor(&foreign);
}

std::vector<std::string> g_visits;

// Branch handler that records the branch and its leaves as one entry, such as
// top_br:top_br_a:top_br_blob. Passing nullptr starts the leaf iteration, and child branches are
// skipped.
int visit(tkeyTnode_t* branch, tkeyTransaction_t*, void* argument)
{
    g_visits.push_back(branch->mnode->name);
    std::string leaves;
    for (tkeyTnode_t* leaf = tkeyTnodeGetNextLeaf(branch, nullptr); leaf != nullptr;
         leaf = tkeyTnodeGetNextLeaf(branch, leaf)) {
        g_visits.back() += std::string(":") + leaf->mnode->name;
    }
    // Nonzero lets the walk go on. It is 0 only if the argument names this branch, which has been
    // recorded by then.
    return argument == nullptr || std::string(static_cast<const char*>(argument)) != branch->mnode->name;
}

int filterTop(tkeyTnode_t* branch, tkeyTransaction_t*, void*)
{
    g_visits.push_back(std::string("filter ") + branch->mnode->name);
    return 1;
}

// The walk picks a handler by its byte offset in this structure, so one set of nodes can serve
// several kinds of walk.
struct Handlers {
    tkeyBranchFn_t first;
    tkeyBranchFn_t second;
};

TEST_F(TkeyTest, BranchesAreProcessedParentFirstAndAStopEndsTheWalk)
{
    // The first slot stays null for the missing handler case at the end; the second records the
    // visits.
    static const Handlers handlers = {nullptr, visit};
    for (auto& node : m_table) {
        node.handlers = &handlers;
    }
    g_visits.clear();
    EXPECT_EQ(tkeyTransactionProcessBranches(&m_transaction, filterTop, offsetof(Handlers, second), nullptr), 1)
        << "an empty transaction is fully processed";
    EXPECT_TRUE(g_visits.empty());

    ASSERT_NE(tkeyTransactionAdd(&m_transaction, &m_table[0]), nullptr);
    EXPECT_EQ(tkeyTransactionProcessBranches(&m_transaction, filterTop, offsetof(Handlers, second), nullptr), 1);
    // The filter appears once, for the top branch and before its handler; the branches below reach
    // their handlers without it.
    EXPECT_EQ(g_visits, (std::vector<std::string>{"filter top", "top:top_setting", "top_br:top_br_a:top_br_blob",
                                                  "top_br_inner:top_br_inner_x"}));
    g_visits.clear();
    // An array, not a literal, because the argument is passed as a pointer to non-const void.
    char stopAt[] = "top_br";
    EXPECT_EQ(tkeyTransactionProcessBranches(&m_transaction, nullptr, offsetof(Handlers, second), stopAt), 0);
    // The handler returns 0 at top_br, so top_br_inner is never reached and the walk reports 0.
    EXPECT_EQ(g_visits, (std::vector<std::string>{"top:top_setting", "top_br:top_br_a:top_br_blob"}));

    m_log.clear();
    // A null handler is logged but does not stop the walk, which still counts as complete.
    EXPECT_EQ(tkeyTransactionProcessBranches(&m_transaction, nullptr, offsetof(Handlers, first), nullptr), 1);
    EXPECT_TRUE(m_log.contains("No handler for top, 7.62 (offset 0)"));
}

TEST_F(TkeyTest, DumpListsEveryNode)
{
    // -3 cut to one byte is 0xFD. The dump has to read it as a signed byte to print -3 again.
    tkeyValue_t v{static_cast<uint64_t>(-3) & 0xFF, 1};
    tkeyAddSetValue(&m_transaction, &m_table[4], TKEY_I8, &v);
    tkeyAddGetNode(&m_transaction, &m_table[2], TKEY_U32);
    tkeyTransactionDump(&m_transaction);
    tkeyMnodeDump(&m_category);
    EXPECT_TRUE(m_log.contains("tkey transaction dump: category id 7"));
    EXPECT_TRUE(m_log.contains(" 7.62 (top) #br=1, #lf=0"));
    EXPECT_TRUE(m_log.contains(" 7.62.2.21.24 (top_br_inner_x, int8_t) = -3/0xFD"));
    EXPECT_TRUE(m_log.contains(" 7.62.2.13 (top_br_a, uint32_t) not set"));
    // top_setting was never added to the transaction, so this line can come only from the dump of
    // the category's table.
    EXPECT_TRUE(m_log.contains(" 7.62.63 (top_setting)"));
}

} // namespace
