#pragma once

#include "IEncryptDecryptData.h"
#include "XorEncryptDecryptData.h"

#include <string>

namespace Utilities {

// A new scrambler for the method name ("XOR" or "CryptProtectData", exact); the caller owns it.
// Throws Utilities::Exception for any other name. The key applies to the XOR method.
IEncryptDecryptData* createEncryptDecryptData(const std::wstring& method, unsigned char key = kDefaultScramblerKey);

} // namespace Utilities
