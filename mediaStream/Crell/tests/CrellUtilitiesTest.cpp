/*
 * Checks the string, file and timing helpers against literal expected results. String replacement
 * runs as a parameterized test over a table of ReplaceCase rows, while the other helpers have
 * plain tests. The file test builds a small tree under a fresh temporary directory, and its
 * listings depend on the entries made before them.
 */
#include "mediaStream/Crell/FileUtilities.h"
#include "mediaStream/Crell/StopWatch.h"
#include "mediaStream/Crell/StringUtilities.h"
#include "mediaStream/Crell/Thread.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

struct ReplaceCase {
    const char* name;
    const char* pattern;
    const char* replacement;
    const char* text;
    const char* expected;
};

class StrReplace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(StrReplace, ReplacesEveryNonOverlappingOccurrence)
{
    const ReplaceCase& c = GetParam();
    // The result must come from new[] even when nothing is replaced, as for a null pattern,
    // because the unique_ptr releases it with delete[].
    std::unique_ptr<char[]> result(strreplace(c.pattern, c.replacement, c.text));
    EXPECT_STREQ(result.get(), c.expected);
}

// Matching resumes after the end of the last match: "aa" in "aaa" takes two characters and leaves
// the third, giving "ba".
INSTANTIATE_TEST_SUITE_P(Crell, StrReplace,
                         testing::Values(ReplaceCase{"both", "ab", "x", "abcab", "xcx"},
                                         ReplaceCase{"nullReplacementDeletes", "ab", nullptr, "abcab", "c"},
                                         ReplaceCase{"overlapping", "aa", "b", "aaa", "ba"},
                                         ReplaceCase{"absent", "zz", "x", "abc", "abc"},
                                         ReplaceCase{"nullPattern", nullptr, "x", "abc", "abc"},
                                         ReplaceCase{"emptyPattern", "", "x", "abc", "abc"},
                                         ReplaceCase{"growing", "b", "bbb", "abab", "abbbabbb"}),
                         [](const testing::TestParamInfo<ReplaceCase>& info) { return info.param.name; });

TEST(CrellStrings, FormatLowerCaseAndWidening)
{
    EXPECT_EQ(stringf("%s-%d", "a", 7), "a-7");
    EXPECT_EQ(stringf(nullptr), "");
    // Longer output is cut to 4999 characters without an error.
    EXPECT_EQ(stringf("%s", std::string(6000, 'x').c_str()).size(), 4999u);
    EXPECT_EQ(lowercase("AbC1"), "abc1");
    const std::string bytes = "a\xE9";
    const std::wstring wide = convertToWideString(bytes);
    ASSERT_EQ(wide.size(), 2u);
    // Widening goes byte by byte and keeps the sign: 0xE9 becomes -23, not 233. Narrowing gives
    // the same byte back.
    EXPECT_EQ(wide[1], static_cast<wchar_t>(static_cast<signed char>('\xE9')));
    EXPECT_EQ(convertToString(wide), bytes);
}

TEST(CrellFiles, CreatesParentsAndSortsMatchingEntries)
{
    char pattern[] = "/tmp/crellFiles.XXXXXX";
    const std::string root = mkdtemp(pattern);
    Crell::createDirectory(root + "/a/b");
    EXPECT_TRUE(Crell::isDirectory(root + "/a/b"));
    std::ofstream(root + "/a/z.txt") << "z";
    std::ofstream(root + "/a/c.txt") << "c";
    // A directory whose name matches *.txt, so the listings below must filter by kind and not just
    // by name.
    Crell::createDirectory(root + "/a/d.txt");
    try {
        Crell::createDirectory(root + "/a/z.txt");
        FAIL();
    } catch (const std::string& text) {
        EXPECT_EQ(text, "Crell::createDirectory: Tried to make the directory " + root +
                            "/a/z.txt, but there is a file of the same name.");
    }
    std::vector<std::string> list;
    // Flag 0 lists files, 1 directories and 2 both; each call replaces what the list held before.
    Crell::sortFiles(list, root + "/a/*.txt", 0);
    EXPECT_EQ(list, (std::vector<std::string>{root + "/a/c.txt", root + "/a/z.txt"}));
    Crell::sortFiles(list, root + "/a/*.txt", 1);
    EXPECT_EQ(list, (std::vector<std::string>{root + "/a/d.txt"}));
    // Shell wildcards without flags match "." and ".." as well.
    Crell::sortFiles(list, root + "/a/*", 2);
    EXPECT_EQ(list, (std::vector<std::string>{root + "/a/.", root + "/a/..", root + "/a/b", root + "/a/c.txt",
                                              root + "/a/d.txt", root + "/a/z.txt"}));
    Crell::sortFiles(list, "", 0);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(Crell::exists(root + "/none"));
    EXPECT_THROW(Crell::deleteFile(root), std::string);
    std::system(("rm -rf " + root).c_str());
}

TEST(CrellStopWatch, AccumulatesOnlyWhileRunning)
{
    // The watch runs from construction on, with no start call.
    Crell::StopWatch watch;
    Crell::Thread::microSleep(2000);
    watch.stop();
    const std::int64_t stopped = watch.getElapsedMicroSecs();
    EXPECT_GE(stopped, 2000);
    Crell::Thread::microSleep(2000);
    EXPECT_EQ(watch.getElapsedMicroSecs(), stopped);
    watch.reset();
    EXPECT_EQ(watch.getElapsedMicroSecs(), 0);
    // 1600000000 seconds after the Unix epoch lies in 2020; the LL suffix makes the product
    // 64-bit.
    EXPECT_GT(Crell::StopWatch::getMicroSecs(), 1600000000LL * 1000000);
}

} // namespace
