#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// Sealing of the user's saved secrets under a key that only the user can read. Any thread.
namespace Platform {

class DataProtectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Seals bytes; the key is made on first use. Throws DataProtectionError when the key cannot be
// made or read safely.
std::vector<char> protectData(const std::vector<char>& plain);
// Opens what protectData sealed. Throws DataProtectionError for data that was changed, sealed
// under another key or is not in the sealed form, or when no safe key is there.
std::vector<char> unprotectData(const std::vector<char>& sealed);

// The key file in use ("$XDG_CONFIG_HOME/Tavix/saved-secrets.key", else "$HOME/.config/...").
std::string dataProtectionKeyPath();

} // namespace Platform
