#include "vessasocket/src/tests/testing/TransportKeeper.h"

#include "vessasocket/src/IceVessaSocket.h"

#include <gtest/gtest.h>

#include <sstream>

namespace VessaSocketTesting {

namespace {

Ice::CommunicatorPtr g_keeper;
std::string g_failure;
bool g_tried = false;

// Destroys the keeper after the last test, while Ice and the transport are still intact.
class KeeperEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (g_keeper) {
            g_keeper->destroy();
            g_keeper = 0;
        }
    }
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new KeeperEnvironment);

} // namespace

Ice::PropertiesPtr pluginProperties()
{
    Ice::registerIceVessaSocket(false);
    Ice::PropertiesPtr properties = Ice::createProperties();
    properties->setProperty("Ice.Plugin.IceVessaSocket", "1");
    properties->setProperty("Ice.Default.EncodingVersion", "1.0");
    properties->setProperty("Ice.MessageSizeMax", "32768");
    properties->setProperty("Ice.Warn.Connections", "0");
    return properties;
}

std::string keepTransportRunning()
{
    if (!g_tried) {
        g_tried = true;
        try {
            Ice::InitializationData init;
            init.properties = pluginProperties();
            g_keeper = Ice::initialize(init);
        } catch (const Ice::Exception& ex) {
            std::ostringstream text;
            text << ex;
            g_failure = text.str();
        }
    }
    return g_failure;
}

} // namespace VessaSocketTesting
