#include "LoopbackCommunicator.h"

#include "vessasocket/src/IceVessaSocket.h"

namespace SenderTesting {

Ice::CommunicatorPtr LoopbackCommunicator::make(Ice::PropertiesPtr properties, NetworkMode transport,
                                                const Settings& settings)
{
    if (transport == NetworkMode::vessassl) {
        Ice::registerIceVessaSocket(false);
        properties->setProperty("Ice.Plugin.IceVessaSocket", "1");
        properties->setProperty("Ice.PluginLoadOrder", "IceSSL,IceVessaSocket");
    }
    Ice::InitializationData init;
    init.properties = properties;
    init.properties->setProperty("Ice.Warn.Dispatch", "0");
    init.properties->setProperty("Ice.Warn.Connections", "0");
    init.properties->setProperty("Ice.Override.ConnectTimeout", std::to_string(settings.connectTimeoutMs));
    if (settings.messageSizeMax > 0)
        init.properties->setProperty("Ice.MessageSizeMax", std::to_string(settings.messageSizeMax));
    if (settings.socketBufferBytes > 0) {
        init.properties->setProperty("Ice.TCP.SndSize", std::to_string(settings.socketBufferBytes));
        init.properties->setProperty("Ice.TCP.RcvSize", std::to_string(settings.socketBufferBytes));
    }
    for (const char* pool : {"Client", "Server"}) {
        const std::string prefix = std::string("Ice.ThreadPool.") + pool + ".";
        init.properties->setProperty(prefix + "Size", "4");
        init.properties->setProperty(prefix + "SizeMax", "4");
        if (settings.serialize)
            init.properties->setProperty(prefix + "Serialize", "1");
    }
    return Ice::initialize(init);
}

std::string LoopbackCommunicator::endpoint(NetworkMode transport)
{
    return std::string(transport == NetworkMode::vessassl ? "vessassl" : "ssl") + " -h 127.0.0.1 -p 0";
}

} // namespace SenderTesting
