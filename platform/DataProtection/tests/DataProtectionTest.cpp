/*
 * Checks sealing and opening against a real key file in a temporary configuration folder. The
 * fixture points XDG_CONFIG_HOME at a new folder for each test, so a test starts without a key and
 * its first protectData makes one. The last test goes through the codec factory instead of calling
 * the seal directly.
 */
#include "platform/DataProtection/DataProtection.h"
#include "utilities/Crypto/EncryptDecryptDataFactory.h"
#include "utilities/Exception.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

class DataProtectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ::setenv("XDG_CONFIG_HOME", m_home.path().toStdString().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

    static std::vector<char> bytes(const std::string& text) { return {text.begin(), text.end()}; }

    QTemporaryDir m_home;
};

TEST_F(DataProtectionTest, SealsUnderAPrivateKeyAndOpensOnlyWhatItSealed)
{
    // This first call also makes the folder and the key file whose modes are checked below.
    const std::vector<char> sealed = Platform::protectData(bytes("hunter2"));
    EXPECT_EQ(Platform::unprotectData(sealed), bytes("hunter2"));
    // Two seals of one secret differ (fresh nonce) and hold no clear text.
    EXPECT_NE(Platform::protectData(bytes("hunter2")), sealed);
    EXPECT_EQ(std::string(sealed.begin(), sealed.end()).find("hunter2"), std::string::npos);

    struct stat info {};
    ASSERT_EQ(::stat(Platform::dataProtectionKeyPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((m_home.path().toStdString() + "/Tavix").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    struct Case {
        const char* name;
        std::vector<char> data;
    } refused[] = {
        {"empty", {}},
        {"short", {'\x01', 'a'}},
        {"other version",
         [&] {
             auto d = sealed;
             d[0] = 2;
             return d;
         }()},
        {"changed body",
         [&] {
             auto d = sealed;
             // The body starts at 1 + 12 = 13, so index 14 is its second byte; flipping one bit
             // there must fail the tag check.
             d[14] ^= 1;
             return d;
         }()},
        {"changed tag",
         [&] {
             auto d = sealed;
             d.back() ^= 1;
             return d;
         }()},
    };
    for (const auto& c : refused) {
        EXPECT_THROW(Platform::unprotectData(c.data), Platform::DataProtectionError) << c.name;
    }
}

TEST_F(DataProtectionTest, AKeyOthersCouldReadOrAnotherKeyIsRefused)
{
    const std::vector<char> sealed = Platform::protectData(bytes("s3cret"));
    const std::string path = Platform::dataProtectionKeyPath();
    // Group and others gain read access, so 0644 & 077 is no longer 0 and readKey throws.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_THROW(Platform::unprotectData(sealed), Platform::DataProtectionError);
    // Sealing must refuse the exposed key too, not replace it.
    EXPECT_THROW(Platform::protectData(bytes("x")), Platform::DataProtectionError);

    // A new key (the old one lost) cannot open what the old one sealed.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    // With the file gone this fails for want of a key, and it must not make one.
    EXPECT_THROW(Platform::unprotectData(sealed), Platform::DataProtectionError);
    // Sealing makes a new key, so the next failure comes from the tag check instead.
    Platform::protectData(bytes("x"));
    EXPECT_THROW(Platform::unprotectData(sealed), Platform::DataProtectionError);
}

TEST_F(DataProtectionTest, TheSavedPasswordDecoderUsesTheSeal)
{
    std::unique_ptr<Utilities::IEncryptDecryptData> codec(Utilities::createEncryptDecryptData(L"CryptProtectData"));
    // The text holds a two-byte UTF-8 character, so the round trip through hex also covers bytes
    // above 0x7F.
    const std::string hex = codec->toHexString(codec->encrypt(std::string("pa\xC3\xA9ss")));
    EXPECT_EQ(codec->decryptToString(codec->unhexString(hex)), "pa\xC3\xA9ss");
}

} // namespace
