#include "EncryptDecryptDataFactory.h"

#include "../Exception.h"
#include "LinEncryptDecryptData.h"

namespace Utilities {

IEncryptDecryptData* createEncryptDecryptData(const std::wstring& method, unsigned char key)
{
    if (method == L"CryptProtectData") {
        return new LinEncryptDecryptData();
    }
    if (method == L"XOR") {
        return new XorEncryptDecryptData(key);
    }
    throw Exception("Utilities::createEncryptDecryptData: Invalid parameter.");
}

} // namespace Utilities
