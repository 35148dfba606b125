#pragma once

#include "EncryptDecryptData.h"

namespace Utilities {

// Stands for the operating system's data protection, which this platform does not offer: every
// encrypt and decrypt refuses.
class LinEncryptDecryptData : public EncryptDecryptData {
public:
    using EncryptDecryptData::decrypt;
    using EncryptDecryptData::encrypt;
    std::vector<char> encrypt(const std::vector<char>& bytes) const override;
    std::vector<char> decrypt(const std::vector<char>& bytes) const override;
};

} // namespace Utilities
