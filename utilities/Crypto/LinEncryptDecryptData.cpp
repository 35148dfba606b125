#include "LinEncryptDecryptData.h"

#include "../Exception.h"

#include "platform/DataProtection/DataProtection.h"

namespace Utilities {

std::vector<char> LinEncryptDecryptData::encrypt(const std::vector<char>& bytes) const
{
    try {
        return Platform::protectData(bytes);
    } catch (const Platform::DataProtectionError& e) {
        throw Exception(std::string("LinEncryptDecryptData::encrypt: ") + e.what());
    }
}

std::vector<char> LinEncryptDecryptData::decrypt(const std::vector<char>& bytes) const
{
    try {
        return Platform::unprotectData(bytes);
    } catch (const Platform::DataProtectionError& e) {
        throw Exception(std::string("LinEncryptDecryptData::decrypt: ") + e.what());
    }
}

} // namespace Utilities
