#pragma once

#include "EncryptDecryptData.h"

namespace Utilities {

// The default one-byte key of saved "XOR" values. Every writer and reader of such values must use
// the same key; the settings carry it so that it is not fixed in the code.
constexpr unsigned char kDefaultScramblerKey = 0x5C;

// Scrambles every byte with a one-byte key; its own inverse.
class XorEncryptDecryptData : public EncryptDecryptData {
public:
    explicit XorEncryptDecryptData(unsigned char key = kDefaultScramblerKey) : m_key(key) {}

    using EncryptDecryptData::decrypt;
    using EncryptDecryptData::encrypt;
    std::vector<char> encrypt(const std::vector<char>& bytes) const override;
    std::vector<char> decrypt(const std::vector<char>& bytes) const override;

private:
    std::vector<char> scramble(const std::vector<char>& bytes) const;

    unsigned char m_key;
};

} // namespace Utilities
