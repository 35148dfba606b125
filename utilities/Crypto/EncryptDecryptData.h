#pragma once

#include "IEncryptDecryptData.h"

namespace Utilities {

// Every operation but the byte-sequence encrypt and decrypt, which refuse; subclasses supply a
// method by replacing those two.
class EncryptDecryptData : public IEncryptDecryptData {
public:
    std::string toHexString(unsigned char byte) const override;
    std::wstring toHexWstring(unsigned char byte) const override;
    std::wstring toHexWstring(wchar_t c) const override;
    std::string toHexString(const std::string& text) const override;
    std::wstring toHexWstring(const std::wstring& text) const override;
    std::string toHexString(const std::vector<char>& bytes) const override;
    std::wstring toHexWstring(const std::vector<char>& bytes) const override;
    unsigned char hexToByte(unsigned char high, unsigned char low) const override;
    std::vector<char> unhexString(const std::string& text) const override;
    std::vector<char> unhexWstring(const std::wstring& text) const override;
    std::vector<char> encrypt(const std::vector<char>& bytes) const override;
    std::vector<char> decrypt(const std::vector<char>& bytes) const override;
    std::vector<char> encrypt(const std::string& text) const override;
    std::vector<char> encrypt(const std::wstring& text) const override;
    std::string decryptToString(const std::vector<char>& bytes) const override;
    std::wstring decryptToWstring(const std::vector<char>& bytes) const override;
    void throwIfTrue(bool condition, const std::string& message) const override;
};

} // namespace Utilities
