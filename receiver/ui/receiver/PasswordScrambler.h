#pragma once

#include "utilities/Crypto/IEncryptDecryptData.h"

#include <memory>
#include <string>

namespace Receiver {

// The decoder of saved passwords for a method name ("XOR" or "CryptProtectData"), keyed with the
// setting Security.PasswordScramblerKey of the global property system. Throws as
// Utilities::createEncryptDecryptData does for another name. Any thread.
std::shared_ptr<Utilities::IEncryptDecryptData> createPasswordScrambler(const std::wstring& method);

} // namespace Receiver
