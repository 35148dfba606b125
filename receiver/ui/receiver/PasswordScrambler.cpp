#include "PasswordScrambler.h"

#include "UserProperties.h"

#include "utilities/Crypto/EncryptDecryptDataFactory.h"

namespace Receiver {

std::shared_ptr<Utilities::IEncryptDecryptData> createPasswordScrambler(const std::wstring& method)
{
    return std::shared_ptr<Utilities::IEncryptDecryptData>(
        Utilities::createEncryptDecryptData(method, UserProperties::passwordScramblerKey()));
}

} // namespace Receiver
