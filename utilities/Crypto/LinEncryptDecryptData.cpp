#include "LinEncryptDecryptData.h"

#include "../Exception.h"

namespace Utilities {

std::vector<char> LinEncryptDecryptData::encrypt(const std::vector<char>&) const
{
    throw Exception("LinEncryptDecryptData::encrypt: Not implemented.");
}

std::vector<char> LinEncryptDecryptData::decrypt(const std::vector<char>&) const
{
    throw Exception("LinEncryptDecryptData::decrypt: Not implemented.");
}

} // namespace Utilities
