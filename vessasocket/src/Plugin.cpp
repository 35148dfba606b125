#include "vessasocket/src/Plugin.h"

#include "vessasocket/src/EndpointI.h"
#include "vessasocket/src/IceVessaSocket.h"
#include "vessasocket/src/Instance.h"
#include "vessasocket/src/TransportCalls.h"

#include <Ice/EndpointFactory.h>
#include <Ice/Initialize.h>
#include <Ice/LocalException.h>
#include <Ice/Logger.h>
#include <Ice/Properties.h>
#include <Ice/ProtocolPluginFacade.h>
#include <IceUtil/Mutex.h>
#include <IceUtil/MutexProtocol.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>

namespace IceVessaSocket {

namespace {

const Ice::Short sslEndpointType = 2; // Ice's SSL transport, installed by its SSL plug-in
const Ice::Short plainEndpointType = 10000;

// Serialises the count of live plug-ins and the start and stop of the transport between the
// communicators of a process. Destroyed at exit, after which the plug-in runs unlocked.
IceUtil::Mutex* staticMutex = 0;
int pluginCount = 0;
// Whether the first plug-in of the live ones started the transport, and if not, why: the
// plug-ins initialised after it apply no options to a transport that does not run. Under the
// static lock.
bool transportRunning = false;
std::string startFailure;

class Init {
public:
    Init() { staticMutex = new IceUtil::Mutex(IceUtil::getDefaultMutexProtocol()); }
    ~Init()
    {
        delete staticMutex;
        staticMutex = 0;
    }
};
Init init;

class StaticLock {
public:
    StaticLock()
    {
        if (staticMutex != 0) {
            staticMutex->lock();
        }
    }
    ~StaticLock()
    {
        if (staticMutex != 0) {
            staticMutex->unlock();
        }
    }
};

struct OptionProperty {
    const char* property;
    int option;
};

// In the order the options are applied.
const OptionProperty optionProperties[] = {
    {"IceVessaSocket.logLevel", VESSA_OPT_LOGLEVEL},
    {"IceVessaSocket.vessaQ.opMode", VESSA_OPT_OPERATING_MODE},
    {"IceVessaSocket.vessaUDP.ccMode", VESSA_OPT_CCTUNE},
    {"IceVessaSocket.vessaQ.tlr", VESSA_OPT_TLR},
    {"IceVessaSocket.logStats", VESSA_OPT_NETMON_PERIODIC},
    {"IceVessaSocket.logStatsPeriod", VESSA_OPT_NETMON_LOG_STATS_PERIOD},
    {"IceVessaSocket.vessaUDP.mtu", VESSA_OPT_MTU},
};

// Starts the transport library; returns an empty text on success, else the reason it could not.
// Called with the static lock held.
std::string startTransport()
{
    if (!transportLinked()) {
        return std::string("the transport library lacks the call ") + missingTransportCall();
    }
    if (transportStopped()) {
        return "the transport library was stopped earlier in this process and cannot be started again";
    }
    errno = 0;
    const int libraryErrorBefore = *vessaErrnoLocation();
    const int rc = transport().initialize();
    if (rc == 0) {
        return std::string();
    }
    const int systemError = errno;
    const int libraryError = *vessaErrnoLocation();
    std::ostringstream reason;
    reason << "vessaInitialize returned " << rc;
    if (libraryError != libraryErrorBefore && libraryError != 0) {
        reason << ", library error " << libraryError;
    }
    if (systemError != 0) {
        reason << ", " << std::strerror(systemError);
    }
    return reason.str();
}

} // namespace

Plugin::Plugin(const Ice::CommunicatorPtr& communicator) : m_communicator(communicator), m_counted(false)
{
    IceInternal::ProtocolPluginFacadePtr facade = IceInternal::getProtocolPluginFacade(communicator);
    if (!facade) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    // The plain factory goes first: the two secure factories find it by its type when Ice
    // initialises them.
    InstancePtr plain = new Instance(communicator, plainEndpointType, "vessasocket", false);
    facade->addEndpointFactory(new EndpointFactory(plain));

    InstancePtr ssl = new Instance(communicator, 6, "vessassl", true);
    facade->addEndpointFactory(new IceInternal::UnderlyingEndpointFactory(ssl, sslEndpointType, plainEndpointType));

    InstancePtr tls = new Instance(communicator, 10001, "vessatls", true);
    facade->addEndpointFactory(new IceInternal::UnderlyingEndpointFactory(tls, sslEndpointType, plainEndpointType));
}

Plugin::~Plugin() {}

void Plugin::initialize()
{
    std::string failure;
    {
        StaticLock lock;
        if (pluginCount == 0) {
            startFailure = startTransport();
            transportRunning = startFailure.empty();
        }
        failure = startFailure;
        ++pluginCount;
        m_counted = true;
    }
    if (!m_communicator) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    // The communicator still starts: its other transports (TLS above all) work without this one,
    // whose sockets fail when they are made. Its options are not offered to a transport that does
    // not run: each would be refused, and say so, as if the transport ran.
    if (!failure.empty()) {
        m_communicator->getLogger()->warning("IceVessaSocket: the transport could not be started: " + failure +
                                             "; its endpoints fail when they make sockets");
        return;
    }
    applyTransportOptions();
}

void Plugin::applyTransportOptions() const
{
    if (!m_communicator) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    Ice::PropertiesPtr properties = m_communicator->getProperties();
    for (size_t i = 0; i < sizeof(optionProperties) / sizeof(optionProperties[0]); ++i) {
        const int value = properties->getPropertyAsInt(optionProperties[i].property);
        if (value == 0) {
            continue;
        }
        // A refused option keeps the transport's own value; the communicator still starts, but
        // the operator learns that the setting did not take.
        if (transport().setsockopt(optionProperties[i].option, &value, sizeof(value)) != 0) {
            std::ostringstream text;
            text << "IceVessaSocket: the transport refused " << optionProperties[i].property << " = " << value;
            m_communicator->getLogger()->warning(text.str());
        }
    }
}

void Plugin::destroy()
{
    StaticLock lock;
    if (m_counted) {
        m_counted = false;
        if (--pluginCount == 0) {
            // A transport that lacks the call was never started.
            if (transport().shutdown != 0) {
                transport().shutdown();
            }
            markTransportStopped();
            transportRunning = false;
            startFailure.clear();
        }
    }
    m_communicator = 0;
}

int Plugin::activeCount()
{
    StaticLock lock;
    return pluginCount;
}

} // namespace IceVessaSocket

extern "C" {

Ice::Plugin* createIceVessaSocket(const Ice::CommunicatorPtr& communicator, const std::string&, const Ice::StringSeq&)
{
    return new IceVessaSocket::Plugin(communicator);
}

void ICEregisterIceVessaSocket(bool loadOnInitialize)
{
    Ice::registerPluginFactory("IceVessaSocket", createIceVessaSocket, loadOnInitialize);
}
}

namespace Ice {

void registerIceVessaSocket(bool loadOnInitialize)
{
    ICEregisterIceVessaSocket(loadOnInitialize);
}

} // namespace Ice
