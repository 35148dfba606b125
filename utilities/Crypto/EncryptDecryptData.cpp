#include "EncryptDecryptData.h"

#include "../CxxConvert.h"
#include "../Exception.h"

#include <cstring>

namespace Utilities {

namespace {
const char kDigits[] = "0123456789ABCDEF";
} // namespace

std::string EncryptDecryptData::toHexString(unsigned char byte) const
{
    return std::string{kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

std::wstring EncryptDecryptData::toHexWstring(unsigned char byte) const
{
    return std::wstring{static_cast<wchar_t>(kDigits[byte >> 4]), static_cast<wchar_t>(kDigits[byte & 0x0F])};
}

std::wstring EncryptDecryptData::toHexWstring(wchar_t c) const
{
    const auto value = static_cast<unsigned int>(c) & 0xFFFFu;
    return toHexWstring(static_cast<unsigned char>(value & 0xFF)) +
           toHexWstring(static_cast<unsigned char>(value >> 8));
}

std::string EncryptDecryptData::toHexString(const std::string& text) const
{
    std::string hex;
    hex.reserve(text.size() * 2);
    for (char c : text) {
        hex += toHexString(static_cast<unsigned char>(c));
    }
    return hex;
}

std::wstring EncryptDecryptData::toHexWstring(const std::wstring& text) const
{
    std::wstring hex;
    hex.reserve(text.size() * 4);
    for (wchar_t c : text) {
        hex += toHexWstring(c);
    }
    return hex;
}

std::string EncryptDecryptData::toHexString(const std::vector<char>& bytes) const
{
    return toHexString(std::string(bytes.begin(), bytes.end()));
}

std::wstring EncryptDecryptData::toHexWstring(const std::vector<char>& bytes) const
{
    std::wstring hex;
    hex.reserve(bytes.size() * 2);
    for (char c : bytes) {
        hex += toHexWstring(static_cast<unsigned char>(c));
    }
    return hex;
}

unsigned char EncryptDecryptData::hexToByte(unsigned char high, unsigned char low) const
{
    int value = 0;
    Cxx::Internal::fromString<int>()(value, std::string("0x") + static_cast<char>(high) + static_cast<char>(low));
    return static_cast<unsigned char>(value & 0xFF);
}

std::vector<char> EncryptDecryptData::unhexString(const std::string& text) const
{
    throwIfTrue(text.size() % 2 != 0, "EncryptDecryptData::unhexString: s is not a multiple of 2.");
    std::vector<char> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        bytes.push_back(
            static_cast<char>(hexToByte(static_cast<unsigned char>(text[i]), static_cast<unsigned char>(text[i + 1]))));
    }
    return bytes;
}

std::vector<char> EncryptDecryptData::unhexWstring(const std::wstring& text) const
{
    throwIfTrue(text.size() % 2 != 0, "EncryptDecryptData::unhexWstring: s is not a multiple of 2.");
    std::vector<char> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        bytes.push_back(static_cast<char>(
            hexToByte(static_cast<unsigned char>(text[i] & 0xFF), static_cast<unsigned char>(text[i + 1] & 0xFF))));
    }
    return bytes;
}

std::vector<char> EncryptDecryptData::encrypt(const std::vector<char>&) const
{
    throw Exception("EncryptDecryptData::encrypt: Not implemented.");
}

std::vector<char> EncryptDecryptData::decrypt(const std::vector<char>&) const
{
    throw Exception("EncryptDecryptData::decrypt: Not implemented.");
}

std::vector<char> EncryptDecryptData::encrypt(const std::string& text) const
{
    return encrypt(std::vector<char>(text.begin(), text.end()));
}

std::vector<char> EncryptDecryptData::encrypt(const std::wstring& text) const
{
    std::vector<char> bytes(text.size() * sizeof(wchar_t));
    if (!text.empty()) {
        std::memcpy(bytes.data(), text.data(), bytes.size());
    }
    return encrypt(bytes);
}

std::string EncryptDecryptData::decryptToString(const std::vector<char>& bytes) const
{
    const auto plain = decrypt(bytes);
    return std::string(plain.begin(), plain.end());
}

std::wstring EncryptDecryptData::decryptToWstring(const std::vector<char>& bytes) const
{
    const auto plain = decrypt(bytes);
    // A trailing partial character cannot come from a wide text; it is dropped, not read past.
    std::wstring text(plain.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) {
        std::memcpy(&text[0], plain.data(), text.size() * sizeof(wchar_t));
    }
    return text;
}

void EncryptDecryptData::throwIfTrue(bool condition, const std::string& message) const
{
    if (condition) {
        throw Exception(message);
    }
}

} // namespace Utilities
