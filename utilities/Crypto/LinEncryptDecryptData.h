#pragma once

#include "EncryptDecryptData.h"

namespace Utilities {

// The operating system's data protection of saved values: sealed with the user's own key
// (platform/DataProtection). Failures throw Utilities::Exception with the reason.
class LinEncryptDecryptData : public EncryptDecryptData {
public:
    using EncryptDecryptData::decrypt;
    using EncryptDecryptData::encrypt;
    std::vector<char> encrypt(const std::vector<char>& bytes) const override;
    std::vector<char> decrypt(const std::vector<char>& bytes) const override;
};

} // namespace Utilities
