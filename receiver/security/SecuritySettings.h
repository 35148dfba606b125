#pragma once

#include <string>

// The receiver settings the security road and the certificate checks read, with the defaults of
// the receiver's settings table for when the setting is not registered.
namespace Security {

constexpr const char kAlwaysPromptCredentials[] = "IsAlwaysPromptCredentialsEnabled";
constexpr const char kMaxChainSize[] = "Network.CertificateVerification.MaxChainSize";
constexpr const char kCheckName[] = "Network.CertificateVerification.CheckName";
constexpr const char kVerificationPolicy[] = "Network.Certificate.VerificationPolicy";

// The setting's text from the global property system; fallback when there is no property
// system or no such setting. Any thread; never throws.
std::string readSetting(const std::string& key, const std::string& fallback);

// "1" and "true" in any letter case are true.
bool settingIsTrue(const std::string& text);

} // namespace Security
