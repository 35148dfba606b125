/*
 * Checks the text that the logging macros produce, from the stream operators a statement uses to
 * the finished line held by a LogCapture. LogStatementTest gives each test its own capture, and a
 * test that depends on a threshold sets it on the global g_logger before it logs. The two plain
 * tests at the end need no logger: they call qualifiedName, which cuts a compiler's function
 * signature down to a name, and maskIfSecret, which hides values by their key.
 */
#include "utilities/Log/LogStream.h"
#include "utilities/Log/SecretMask.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Version.h"

#include <Ice/LocalException.h>
#include <QString>
#include <gtest/gtest.h>

#include <regex>

namespace {

// Counts how often it is formatted, to prove that a suppressed statement formats nothing.
struct Counted {
    mutable int* count;
};
// Only a wide operator exists for this type, while NarrowOnly below has only a narrow one, so
// together they require a log statement to accept both kinds.
std::wostream& operator<<(std::wostream& stream, const Counted& c)
{
    ++*c.count;
    return stream << L"counted";
}

struct NarrowOnly {};
std::ostream& operator<<(std::ostream& stream, const NarrowOnly&)
{
    return stream << "narrow-\xC3\xA9";
}

class LogStatementTest : public ::testing::Test {
protected:
    Utilities::Testing::LogCapture m_log;
};

namespace Receiver {
struct UIDirector {
    void createMicSession(int n) { LOG_INFO("mic " << n); }
    // Runs when the test declares its director, which is why the "built" line comes before the
    // "mic" line.
    UIDirector() { LOG_DEBUG("built"); }
};
} // namespace Receiver

// How a compiler may spell the anonymous namespace around the test's class in a function's name:
// clang writes "(anonymous namespace)::", gcc "{anonymous}::".
const std::string ANONYMOUS = R"((?:\(anonymous namespace\)::|\{anonymous\}::)?)";

TEST_F(LogStatementTest, FormatsLevelWordQualifiedNameAndText)
{
    g_logger.setLevel(Utilities::Log::DEBUG);
    Receiver::UIDirector director;
    director.createMicSession(3);
    ASSERT_EQ(m_log.lines().size(), 2u);
    // The pattern is open at the front because date and process fields precede the level word, but
    // the closing newline and $ let nothing follow the text.
    const std::regex built(R"(DEBUG - )" + ANONYMOUS + R"(Receiver::UIDirector::UIDirector - built\n$)");
    const std::regex mic(R"(INFO  - )" + ANONYMOUS + R"(Receiver::UIDirector::createMicSession - mic 3\n$)");
    EXPECT_TRUE(std::regex_search(m_log.lines()[0], built)) << m_log.lines()[0];
    EXPECT_TRUE(std::regex_search(m_log.lines()[1], mic)) << m_log.lines()[1];
}

TEST_F(LogStatementTest, SuppressedStatementFormatsNothing)
{
    int count = 0;
    g_logger.setLevel(Utilities::Log::ERROR);
    LOG_WARN(Counted{&count});
    LOG_INFO(Counted{&count});
    LOG_DEBUG(Counted{&count});
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(m_log.lines().empty());
    LOG_ERROR(Counted{&count});
    LOG_FATAL(Counted{&count});
    // Two written statements give exactly 2, so the three suppressed ones added nothing and each
    // written one formatted its argument once.
    EXPECT_EQ(count, 2);
    ASSERT_EQ(m_log.lines().size(), 2u);
    EXPECT_NE(m_log.lines()[0].find("ERROR - "), std::string::npos);
    EXPECT_NE(m_log.lines()[1].find("FATAL - "), std::string::npos);
}

TEST_F(LogStatementTest, BareStatementPutsItsTextRightAfterTheLevelWord)
{
    int count = 0;
    g_logger.setLevel(Utilities::Log::INFO);
    TELVANE_LOG_BARE(Utilities::Log::DEBUG, Counted{&count});
    TELVANE_LOG_BARE(Utilities::Log::INFO, "Fixed::name - text " << 3);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(m_log.lines().size(), 1u);
    EXPECT_TRUE(std::regex_search(m_log.lines()[0], std::regex(R"(INFO  - Fixed::name - text 3\n$)")))
        << m_log.lines()[0];
}

TEST_F(LogStatementTest, Utf8TextReachesTheLineByteForByte)
{
    const std::string utf8 = "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC";
    // The four-byte character is two UTF-16 units inside the QString, so converting unit by unit
    // would break it. The statement mixes narrow, wide, Qt and number output, which must all end
    // up in one UTF-8 line.
    LOG_INFO(utf8 << " " << QString::fromUtf8("\xE2\x82\xAC\xF0\x9F\x98\x80") << " " << NarrowOnly{} << " "
                  << Version(1, 2, 3, 4) << " " << L"wide" << ' ' << 42);
    ASSERT_EQ(m_log.lines().size(), 1u);
    const std::string expected = utf8 + " \xE2\x82\xAC\xF0\x9F\x98\x80 narrow-\xC3\xA9 1.2.3.4 wide 42\n";
    EXPECT_EQ(m_log.lines()[0].substr(m_log.lines()[0].size() - expected.size()), expected);
}

TEST_F(LogStatementTest, IceExceptionShowsFileLineAndId)
{
    LOG_ERROR(Ice::ConnectionRefusedException("Conn.cpp", 17));
    // With a null file the "file:line: " part is left out, so the id follows the separator
    // directly.
    LOG_ERROR(Ice::TimeoutException(nullptr, 0));
    ASSERT_EQ(m_log.lines().size(), 2u);
    EXPECT_NE(m_log.lines()[0].find(" - Conn.cpp:17: ::Ice::ConnectionRefusedException\n"), std::string::npos)
        << m_log.lines()[0];
    EXPECT_NE(m_log.lines()[1].find(" - ::Ice::TimeoutException\n"), std::string::npos) << m_log.lines()[1];
}

TEST(QualifiedName, Table)
{
    const struct {
        const char* pretty;
        const char* name;
    } cases[] = {
        {"void Receiver::UIDirector::createMicSession(int)", "Receiver::UIDirector::createMicSession"},
        {"Receiver::UIDirector::UIDirector()", "Receiver::UIDirector::UIDirector"},
        {"std::map<int, int> A::B::f(const std::string &) const", "A::B::f"},
        {"void Foo<int, char>::bar() [T = int, U = char]", "Foo<int, char>::bar"},
        {"bool Cmp::operator()(int, int) const", "Cmp::operator()"},
        {"int main()", "main"},
        {"Utilities::DataTrackerHelper &Utilities::DataTrackerHelper::operator+=(int)",
         "Utilities::DataTrackerHelper::operator+="},
        {"const char *Foo::name() const", "Foo::name"},
        {"std::vector<int> &&Foo::take()", "Foo::take"},
        {"static void (anonymous namespace)::helper(int)", "(anonymous namespace)::helper"},
    };
    // The rows hold the awkward spots: a blank inside template arguments does not end the return
    // type, the parentheses of "(anonymous namespace)" and "operator()" do not open the parameter
    // list, and a & or * stuck to the name is dropped.
    for (const auto& c : cases) {
        EXPECT_EQ(Utilities::Log::qualifiedName(c.pretty), c.name) << c.pretty;
    }
}

TEST(SecretMask, MasksPasswordKeysOnly)
{
    using Utilities::Log::maskIfSecret;
    // The mask has eight characters whether the value has seven, three or one, so it does not give
    // away the length.
    EXPECT_EQ(maskIfSecret("Telvane.Session.1.Password", "hunter2"), "********");
    EXPECT_EQ(maskIfSecret("Session.1.PasswordFormat", "XOR"), "********");
    EXPECT_EQ(maskIfSecret("proxyPassword", "x"), "********");
    EXPECT_EQ(maskIfSecret("Log.Level", "5"), "5");
    EXPECT_EQ(maskIfSecret("Network.Port", ""), "");
}

} // namespace
