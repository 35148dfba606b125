/*
 * Builds the Ice property set in layers, where a later value replaces an earlier one of the same
 * name. Fixed defaults and values derived from the settings come first, then the administrator's
 * file, then the few properties that must hold whatever that file says. The place of a line in
 * initIceProperties therefore decides whether an administrator can override it. The helpers write
 * into the same property object or turn a setting's text into a value for it.
 */
#include "IceProperties.h"

#include "receiver/globals/Globals.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "core/LegacyProtocol/CipherUtilities.h"
#include "utilities/Cxx.h"
#include "utilities/Log/LogStream.h"
#include "utilities/SystemInfo/FilePermissions.h"
#include "vessasocket/src/IceVessaSocket.h"

#include <Ice/Properties.h>

#include <cctype>
#include <filesystem>
#include <limits>

namespace Receiver {

namespace {

// Accepts "1" and "true" in any letter case; other text, such as "yes", "on" or " true" with a
// space, counts as false.
bool isTrue(std::string value)
{
    for (char& c : value) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return value == "1" || value == "true";
}

// A decimal integer within int, or 0 with a WARN line naming the setting.
std::string transportValue(const Utilities::IProperties& settings, const std::string& name)
{
    const std::string value = Cxx::trim(settings.getPropertyValue(name));
    try {
        std::size_t used = 0;
        const long number = std::stol(value, &used, 10);
        // stol stops at the first character it cannot use, so "12ms" gives 12 with used at 2 and
        // is refused because the text has 4 characters. The range test is needed where long is
        // wider than int. Empty text makes stol throw and ends at the same default.
        if (used == value.size() && number >= std::numeric_limits<int>::min() &&
            number <= std::numeric_limits<int>::max()) {
            // Written from the number rather than the text, so "+07" is passed on as "7".
            return std::to_string(number);
        }
    } catch (const std::exception&) {
    }
    LOG_WARN(name << " must be an integer; the transport's default is used instead");
    return "0";
}

void setCertificateStore(const Ice::PropertiesPtr& ice, const Utilities::IProperties& settings)
{
    std::string location = settings.getPropertyValue("Network.CertificateVerification.CA.Location");
    // The comparison is exact, so "currentuser" also gets the warning and the fallback.
    if (location != "CurrentUser" && location != "LocalMachine") {
        LOG_WARN("Network.CertificateVerification.CA.Location should be either CurrentUser or LocalMachine. "
                 "The supplied value was "
                 << location << ". Using CurrentUser instead.");
        location = "CurrentUser";
    }
    ice->setProperty("IceSSL.CertStoreLocation", location);

    const std::string caPath = settings.getPropertyValue("Network.CertificateVerification.CA.Path");
    // Set before the early return, so that the platform's certificate authorities are enabled with
    // or without a CA file.
    ice->setProperty("IceSSL.UsePlatformCAs", "1");
    if (caPath.empty()) {
        return;
    }
    // An unreadable path costs a WARN line and is not handed to IceSSL; start-up goes on without
    // the extra CA file.
    if (Utilities::FilePermissions::isFileReadable(caPath)) {
        ice->setProperty("IceSSL.CAs", caPath);
    } else {
        LOG_WARN("Network.CertificateVerification.CA.Path could not be loaded. "
                 << caPath << " is not a file, does not exist or isn't readable");
    }
}

void setThreadPool(const Ice::PropertiesPtr& ice, const std::string& pool)
{
    const std::string prefix = "Ice.ThreadPool." + pool + ".";
    // With Size equal to SizeMax the pool has a fixed four threads and neither grows nor shrinks.
    ice->setProperty(prefix + "Size", "4");
    ice->setProperty(prefix + "SizeMax", "4");
    ice->setProperty(prefix + "SizeWarn", "0");
    // One connection's messages are dispatched one after the other.
    ice->setProperty(prefix + "Serialize", "1");
}

void loadAdministratorsFile(const Ice::PropertiesPtr& ice)
{
    std::error_code error;
    // The error_code overload does not throw when the path cannot be examined; that case is
    // treated like a missing file. Errors from load itself do reach the caller.
    if (std::filesystem::exists(Globals::iceConfigFile, error)) {
        ice->load(Globals::iceConfigFile);
    }
}

} // namespace

Ice::PropertiesPtr initIceProperties()
{
    return initIceProperties(*PropertiesGlobalAccessor::PropertiesPtr());
}

Ice::PropertiesPtr initIceProperties(const Utilities::IProperties& settings)
{
    // Loaded only by communicators whose properties name it, which this set does below.
    Ice::registerIceVessaSocket(false);

    Ice::PropertiesPtr ice = Ice::createProperties();
    ice->setProperty("Ice.MessageSizeMax", "2048");
    ice->setProperty("Ice.Default.Timeout", "5000");
    ice->setProperty("Ice.Override.ConnectTimeout", "5000");

    // The security defaults are written before the lines below, so a property set in both places
    // ends with the value given below.
    if (isTrue(settings.getPropertyValue("EnableLegacySecurity"))) {
        Utilities::CipherUtilities::setLegacyIceSecurityDefaults(ice);
    } else {
        Utilities::CipherUtilities::setStrongerIceSecurityDefaults(ice);
    }

    ice->setProperty("Ice.Warn.Connections", "0");
    ice->setProperty("IceSSL.Trace.Security", "0");
    ice->setProperty("Ice.Trace.Network", "0");
    ice->setProperty("Ice.Trace.Protocol", "0");
    ice->setProperty("Ice.Default.EncodingVersion", "1.0");
    ice->setProperty("Ice.IPv6", "0");

    setCertificateStore(ice, settings);

    ice->setProperty("Ice.Plugin.IceVessaSocket", "1");
    ice->setProperty("IceVessaSocket.vessaUDP.mtu", "1000");
    ice->setProperty("IceVessaSocket.vessaQ.tlr",
                     transportValue(settings, "Network.TavixSwiftlane.VessaUdpTargetLossRate"));
    ice->setProperty("IceVessaSocket.vessaQ.opMode", transportValue(settings, "Network.TavixSwiftlane.VessaUdpMode"));
    ice->setProperty("IceVessaSocket.vessaUDP.ccMode",
                     transportValue(settings, "Network.TavixSwiftlane.VessaUdpCongestionControlAlgorithm"));

    ice->setProperty("Ice.Default.Host", "127.0.0.1");
    // -1 turns off Ice's automatic retries, so a failed call is reported at once. The two ACM
    // time-outs of 0 keep Ice from closing connections because they are idle.
    ice->setProperty("Ice.RetryIntervals", "-1");
    ice->setProperty("Ice.ACM.Client.Timeout", "0");
    ice->setProperty("Ice.ACM.Server.Timeout", "0");
    // A peer that stops answering (a sender process stopped with its sockets open) never
    // acknowledges a graceful close; the communicator's end waits that long for each such
    // connection, and the connection time-out would hold up the program's end for seconds.
    ice->setProperty("Ice.Override.CloseTimeout", "1000");
    ice->setProperty("Receiver.Endpoints", "ssl -p 0");
    setThreadPool(ice, "Client");
    setThreadPool(ice, "Server");

    // Properties set above this call can be overridden by the file; those set below it cannot.
    // Moving a line across it changes who has the last word.
    loadAdministratorsFile(ice);

    // After the administrator's file, so that it cannot change them: the program's own verifier
    // decides on every sender's certificate.
    ice->setProperty("IceSSL.VerifyDepthMax", "0");
    ice->setProperty("IceSSL.VerifyPeer", "0");
    ice->setProperty("IceSSL.CheckCertName", "0");

    ice->setProperty("Ice.Admin.Enabled", "1");
    // Limits the admin object to the Metrics facet; with no such list Ice would enable its other
    // built-in facets too.
    ice->setProperty("Ice.Admin.Facets", "Metrics");
    // Grouping by remoteHost gives one connection entry for each remote host, with all connections
    // to that host counted together.
    ice->setProperty("IceMX.Metrics.MetricsByRemoteHost.Map.Connection.GroupBy", "remoteHost");
    return ice;
}

} // namespace Receiver
