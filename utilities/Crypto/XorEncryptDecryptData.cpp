#include "XorEncryptDecryptData.h"

namespace Utilities {

std::vector<char> XorEncryptDecryptData::scramble(const std::vector<char>& bytes) const
{
    std::vector<char> out(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ m_key);
    }
    return out;
}

std::vector<char> XorEncryptDecryptData::encrypt(const std::vector<char>& bytes) const
{
    throwIfTrue(bytes.empty(), "XorEncryptDecryptData::encrypt: Invalid parameter.");
    return scramble(bytes);
}

std::vector<char> XorEncryptDecryptData::decrypt(const std::vector<char>& bytes) const
{
    throwIfTrue(bytes.empty(), "XorEncryptDecryptData::decrypt: Invalid parameter.");
    return scramble(bytes);
}

} // namespace Utilities
