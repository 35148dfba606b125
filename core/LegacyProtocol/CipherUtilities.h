#pragma once

#include <Ice/PropertiesF.h>

#include <string>

namespace Utilities {

// Writes the TLS defaults of Ice's IceSSL plug-in into an Ice property set before the
// communicator is created, and registers the plug-in's factory with Ice (the property
// "Ice.Plugin.IceSSL" = "1" makes the communicator load it). Exactly one of the two is called for
// the program's property set: the legacy set only when the user opted in ("EnableLegacySecurity").
// Properties set afterwards (an "iceconfig" file) override these.
//
// Called on the start-up thread. A null property handle raises IceUtil::NullHandleException (the
// legacy set has logged its warning by then); nothing is caught.
class CipherUtilities {
public:
    // TLS 1.0 to 1.2 and AES-256 suites including the anonymous ones, so that older senders
    // without configured certificates can be reached. Logs one warning saying so.
    static void setLegacyIceSecurityDefaults(Ice::PropertiesPtr properties);
    // TLS 1.2 only, AES-256 suites with peer authentication only.
    static void setStrongerIceSecurityDefaults(Ice::PropertiesPtr properties);

    // The cipher expressions of the two sets in the platform stack's syntax; "IceSSL.Ciphers" gets
    // their translation for the TLS back end (platform/TlsCiphers).
    static const char* const kLegacyCipherExpression;
    static const char* const kStrongerCipherExpression;
};

} // namespace Utilities
