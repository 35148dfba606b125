#include "utilities/Crypto/EncryptDecryptDataFactory.h"
#include "utilities/Crypto/LinEncryptDecryptData.h"
#include "utilities/Crypto/XorEncryptDecryptData.h"
#include "utilities/Exception.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Utilities::IEncryptDecryptData;

std::shared_ptr<IEncryptDecryptData> make(const std::wstring& method)
{
    return std::shared_ptr<IEncryptDecryptData>(Utilities::createEncryptDecryptData(method));
}

std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Utilities::Exception& e) {
        return e.what();
    }
    return "(no exception)";
}

TEST(Scrambler, HexVectors)
{
    auto codec = make(L"XOR");
    EXPECT_EQ(codec->toHexString(static_cast<unsigned char>(0x0A)), "0A");
    EXPECT_EQ(codec->toHexString(std::string("\xFF\x00", 2)), "FF00");
    EXPECT_EQ(codec->toHexWstring(static_cast<wchar_t>(0x20AC)), L"AC20");
    EXPECT_EQ(codec->toHexWstring(std::wstring(L"A\u20AC")), L"4100AC20");
    EXPECT_EQ(codec->toHexWstring(std::vector<char>{'\x01', '\xAB'}), L"01AB");
    EXPECT_EQ(codec->unhexString(""), std::vector<char>{});
    EXPECT_EQ(codec->unhexString("0a"), std::vector<char>{'\x0A'});
    EXPECT_EQ(codec->unhexString("0A"), std::vector<char>{'\x0A'});
    EXPECT_EQ(codec->unhexWstring(L"FF00"), (std::vector<char>{'\xFF', '\x00'}));
    EXPECT_EQ(messageOf([&] { codec->unhexString("ABC"); }),
              "EncryptDecryptData::unhexString: s is not a multiple of 2.");
    EXPECT_EQ(messageOf([&] { codec->unhexWstring(L"A"); }),
              "EncryptDecryptData::unhexWstring: s is not a multiple of 2.");
}

TEST(Scrambler, XorStoredFormWithTheDefaultKey)
{
    // The stored form of a password is two capital digits per scrambled byte.
    auto codec = make(L"XOR");
    static_assert(Utilities::kDefaultScramblerKey == 0x5C, "saved values depend on this key");
    EXPECT_EQ(codec->toHexString(codec->encrypt(std::string("abc"))), "3D3E3F");
    EXPECT_EQ(codec->decryptToString(codec->unhexString("3d3e3f")), "abc");
    EXPECT_EQ(codec->toHexString(codec->encrypt(std::string("\x5C", 1))), "00");
}

TEST(Scrambler, RoundTrips)
{
    auto codec = make(L"XOR");
    for (const std::string& p :
         {std::string("a"), std::string("p\xC3\xA4ss word"), std::string("\0\x01\xFF", 3), std::string(1000, 'z')}) {
        EXPECT_EQ(codec->decryptToString(codec->unhexString(codec->toHexString(codec->encrypt(p)))), p);
    }
    for (const std::wstring& w : {std::wstring(L"x"), std::wstring(L"\u20AC\U0001F600 ok")}) {
        const auto bytes = codec->encrypt(w);
        EXPECT_EQ(bytes.size(), w.size() * sizeof(wchar_t));
        EXPECT_EQ(codec->decryptToWstring(bytes), w);
    }
    Utilities::XorEncryptDecryptData otherKey(0x11);
    EXPECT_EQ(otherKey.encrypt(std::string("A")), std::vector<char>{'\x50'});
}

TEST(Scrambler, Failures)
{
    const struct {
        const char* name;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"factoryLowerCase", [] { make(L"xor"); }, "Utilities::createEncryptDecryptData: Invalid parameter."},
        {"factoryEmpty", [] { make(L""); }, "Utilities::createEncryptDecryptData: Invalid parameter."},
        {"xorEncryptEmpty", [] { make(L"XOR")->encrypt(std::string()); },
         "XorEncryptDecryptData::encrypt: Invalid parameter."},
        {"xorDecryptEmpty", [] { make(L"XOR")->decrypt(std::vector<char>()); },
         "XorEncryptDecryptData::decrypt: Invalid parameter."},
        {"xorEncryptEmptyWide", [] { make(L"XOR")->encrypt(std::wstring()); },
         "XorEncryptDecryptData::encrypt: Invalid parameter."},
        {"linDecryptNotSealed", [] { make(L"CryptProtectData")->decryptToString({'x'}); },
         "LinEncryptDecryptData::decrypt: the data is not in the sealed form"},
        {"baseEncrypt", [] { Utilities::EncryptDecryptData().encrypt(std::vector<char>{'x'}); },
         "EncryptDecryptData::encrypt: Not implemented."},
        {"baseDecrypt", [] { Utilities::EncryptDecryptData().decrypt(std::vector<char>{'x'}); },
         "EncryptDecryptData::decrypt: Not implemented."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf(c.call), c.message) << c.name;
    }
}

} // namespace
