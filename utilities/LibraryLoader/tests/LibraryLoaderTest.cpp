#include "utilities/LibraryLoader/LibraryLoader.h"

#include "utilities/LibraryLoader/LibraryRefusedException.h"
#include "utilities/LibraryLoader/NullLibraryAuthenticator.h"
#include "utilities/LibraryLoader/testing/ScratchFolder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// Answers as told and counts how often it was asked.
class ScriptedAuthenticator : public ILibraryAuthenticator {
public:
    explicit ScriptedAuthenticator(bool accept) : m_accept(accept) {}
    bool hasValidSignature(const std::string&) override
    {
        ++asked;
        return m_accept;
    }
    std::string error() override { return m_accept ? "" : "not from here"; }
    int asked = 0;

private:
    bool m_accept;
};

std::string messageOf(const std::function<void()>& open)
{
    try {
        open();
    } catch (const Utilities::Exception& e) {
        return e.what();
    }
    return "(no exception)";
}

TEST(LibraryLoaderTest, OpensTheLibraryAndResolvesItsExport)
{
    Utilities::LibraryLoader loader(TEST_LIBRARY_PATH, std::make_shared<NullLibraryAuthenticator>());
    auto answer = loader.getFunction<int (*)()>("libraryLoaderTestAnswer");
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(messageOf([&] { loader.getFunction<int (*)()>("noSuchExport"); }),
              "Failed to load function: noSuchExport");
}

TEST(LibraryLoaderTest, EmptyPathIsRefusedBeforeTheAuthenticatorIsAsked)
{
    auto authenticator = std::make_shared<ScriptedAuthenticator>(true);
    EXPECT_EQ(messageOf([&] { Utilities::LibraryLoader("", authenticator); }), "empty library name");
    EXPECT_EQ(authenticator->asked, 0);
    EXPECT_EQ(messageOf([&] { Utilities::LibraryLoader(TEST_LIBRARY_PATH, nullptr); }), "Invalid authenticator");
}

TEST(LibraryLoaderTest, RefusalByTheAuthenticatorCarriesItsReasonAndOpensNothing)
{
    auto authenticator = std::make_shared<ScriptedAuthenticator>(false);
    try {
        Utilities::LibraryLoader loader(TEST_LIBRARY_PATH, authenticator);
        FAIL() << "a refused library was opened";
    } catch (const Utilities::LibraryRefusedException& e) {
        EXPECT_STREQ(e.what(), "Invalid signature: not from here");
    }
    EXPECT_EQ(authenticator->asked, 1);
}

TEST(LibraryLoaderTest, FileThatIsNoLibraryFailsWithTheLinkersReason)
{
    Utilities::Testing::ScratchFolder folder;
    const auto path = folder.path() / "libBroken.so";
    std::ofstream(path) << "not an ELF file";
    const std::string message =
        messageOf([&] { Utilities::LibraryLoader(path.string(), std::make_shared<NullLibraryAuthenticator>()); });
    EXPECT_EQ(message.rfind("Failed to load library: ", 0), 0u) << message;
    EXPECT_NE(message.find("libBroken.so"), std::string::npos) << message;
}

} // namespace
