// Endpoints of the transport as they arrive from outside: the stream form inside a proxy read from
// the network (first byte even) and the text form an application or a configuration supplies
// (first byte odd). Either must yield an endpoint or an Ice exception, never a crash.
#include "vessasocket/src/IceVessaSocket.h"

#include <Ice/EndpointFactory.h>
#include <Ice/EndpointI.h>
#include <Ice/Ice.h>
#include <Ice/ProtocolPluginFacade.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

Ice::CommunicatorPtr communicator()
{
    static Ice::CommunicatorPtr ic;
    if (!ic) {
        Ice::registerIceVessaSocket(false);
        Ice::InitializationData init;
        init.properties = Ice::createProperties();
        init.properties->setProperty("Ice.Plugin.IceVessaSocket", "1");
        init.properties->setProperty("Ice.InitPlugins", "0");
        init.properties->setProperty("Ice.Default.EncodingVersion", "1.0");
        ic = Ice::initialize(init);
    }
    return ic;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    Ice::CommunicatorPtr ic = communicator();
    try {
        if ((data[0] & 1) == 0) {
            IceInternal::EndpointFactoryPtr factory =
                IceInternal::getProtocolPluginFacade(ic)->getEndpointFactory(10000);
            std::vector<Ice::Byte> bytes(data + 1, data + size);
            Ice::InputStream in(ic, Ice::Encoding_1_0, bytes);
            IceInternal::EndpointIPtr endpoint = factory->read(&in);
            // What was read must print and compare without trouble.
            endpoint->toString();
            endpoint->hash();
            endpoint->timeout(7);
        } else {
            const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
            Ice::ObjectPrx proxy = ic->stringToProxy("fuzz:vessasocket " + text);
            if (proxy) {
                ic->proxyToString(proxy);
            }
        }
    } catch (const Ice::Exception&) {
    }
    return 0;
}
