#pragma once

#include <string>
#include <vector>

namespace Utilities {

// Hexadecimal and scrambling operations for saved values. Every operation returns a new value and
// throws Utilities::Exception on failure.
class IEncryptDecryptData {
public:
    virtual ~IEncryptDecryptData() = default;

    virtual std::string toHexString(unsigned char byte) const = 0;
    virtual std::wstring toHexWstring(unsigned char byte) const = 0;
    virtual std::wstring toHexWstring(wchar_t c) const = 0;
    virtual std::string toHexString(const std::string& text) const = 0;
    virtual std::wstring toHexWstring(const std::wstring& text) const = 0;
    virtual std::string toHexString(const std::vector<char>& bytes) const = 0;
    virtual std::wstring toHexWstring(const std::vector<char>& bytes) const = 0;
    virtual unsigned char hexToByte(unsigned char high, unsigned char low) const = 0;
    virtual std::vector<char> unhexString(const std::string& text) const = 0;
    virtual std::vector<char> unhexWstring(const std::wstring& text) const = 0;
    virtual std::vector<char> encrypt(const std::vector<char>& bytes) const = 0;
    virtual std::vector<char> decrypt(const std::vector<char>& bytes) const = 0;
    virtual std::vector<char> encrypt(const std::string& text) const = 0;
    virtual std::vector<char> encrypt(const std::wstring& text) const = 0;
    virtual std::string decryptToString(const std::vector<char>& bytes) const = 0;
    virtual std::wstring decryptToWstring(const std::vector<char>& bytes) const = 0;
    virtual void throwIfTrue(bool condition, const std::string& message) const = 0;
};

} // namespace Utilities
