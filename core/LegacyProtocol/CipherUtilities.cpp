#include "core/LegacyProtocol/CipherUtilities.h"

#include "platform/TlsCiphers/TlsCiphers.h"
#include "utilities/Log/Logger.h"

#include <Ice/Properties.h>
#include <Ice/RegisterPlugins.h>
#include <IceUtil/Exception.h>

namespace Utilities {

const char* const CipherUtilities::kLegacyCipherExpression = "NONE (AES_256*)";
const char* const CipherUtilities::kStrongerCipherExpression = "NONE (AES_256*) !(DH_anon*)";

namespace {

void requireProperties(const Ice::PropertiesPtr& properties)
{
    if (!properties) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
}

} // namespace

void CipherUtilities::setLegacyIceSecurityDefaults(Ice::PropertiesPtr properties)
{
    if (g_logger.isEnabled(Log::WARN)) {
        // This line carries no method name: it is meant for the person reading the log.
        g_logger.logMessage(std::string(Log::levelWord(Log::WARN)) +
                            "Allowing deprecated ciphers so this system can connect to version 7.4 and "
                            "earlier remote systems without configuring certificates.\n");
    }
    requireProperties(properties);
    properties->setProperty("Ice.Plugin.IceSSL", "1");
    properties->setProperty("IceSSL.Protocols", "TLS1_0,TLS1_1,TLS1_2");
    Ice::registerIceSSL(false);
    properties->setProperty("IceSSL.Ciphers", Platform::TlsCiphers::backendCipherList(
                                                  kLegacyCipherExpression, Platform::TlsCiphers::Profile::Legacy));
}

void CipherUtilities::setStrongerIceSecurityDefaults(Ice::PropertiesPtr properties)
{
    Ice::registerIceSSL(false);
    requireProperties(properties);
    properties->setProperty("Ice.Plugin.IceSSL", "1");
    properties->setProperty("IceSSL.Protocols", "TLS1_2");
    properties->setProperty("IceSSL.Ciphers", Platform::TlsCiphers::backendCipherList(
                                                  kStrongerCipherExpression, Platform::TlsCiphers::Profile::Stronger));
}

} // namespace Utilities
