// Loading the plug-in into a communicator, its factories, and the process-wide start and stop of
// the transport it drives.
#include "vessasocket/src/Plugin.h"
#include "vessasocket/src/IceVessaSocket.h"
#include "vessasocket/src/TransportCalls.h"
#include "vessasocket/src/tests/testing/ScriptedTransport.h"
#include "vessasocket/src/tests/testing/TransportKeeper.h"

#include <Ice/EndpointFactory.h>
#include <Ice/ProtocolPluginFacade.h>
#include <IceSSL/EndpointInfo.h>
#include <gtest/gtest.h>

#include <ostream>

#include <sstream>

namespace {

using VessaSocketTesting::keepTransportRunning;
using VessaSocketTesting::pluginProperties;

// Properties that load the plug-in (and Ice's SSL plug-in beneath the secure protocols) without
// initialising the plug-ins, so that no transport is started.
Ice::PropertiesPtr loadOnlyProperties()
{
    // The caller gets the properties that pluginProperties() prepares, with two more set on top,
    // so a test can go on changing the result before it makes a communicator.
    Ice::PropertiesPtr properties = pluginProperties();
    properties->setProperty("Ice.Plugin.IceSSL", "IceSSL:createIceSSL");
    // Ice still calls each plug-in's factory at this setting, and that alone makes the protocols
    // known: the tests below find endpoint factories and parse endpoints without the plug-ins ever
    // being initialised.
    properties->setProperty("Ice.InitPlugins", "0");
    return properties;
}

// Dropping the last reference does not shut a communicator down. Callers therefore wrap the result
// in an Ice::CommunicatorHolder or call destroy() themselves, and the counts of active plug-ins
// checked below depend on that.
Ice::CommunicatorPtr communicatorWith(const Ice::PropertiesPtr& properties)
{
    Ice::InitializationData init;
    init.properties = properties;
    return Ice::initialize(init);
}

std::string describe(const Ice::Exception& ex)
{
    std::ostringstream text;
    text << ex;
    return text.str();
}

// One protocol the plug-in offers. The name serves three times: as the scheme in the proxy string,
// as the answer expected from protocol(), and as the test's suffix, so it may hold only letters,
// digits and underscores.
struct ProtocolCase {
    const char* name;
    // The endpoint type number under which the factory is looked up and which the parsed endpoint
    // must report.
    Ice::Short type;
    bool secure;
};

// Cases are shown by name in test listings.
void PrintTo(const ProtocolCase& c, std::ostream* os)
{
    *os << c.name;
}

class PluginProtocolTest : public ::testing::TestWithParam<ProtocolCase> {};

// Reaches the protocol by two routes, by type number through the facade and by name through a
// parsed proxy, and checks that both give the same protocol.
TEST_P(PluginProtocolTest, FacadeAndProxiesAnswerForTheProtocol)
{
    const ProtocolCase& c = GetParam();
    Ice::CommunicatorHolder ic(communicatorWith(loadOnlyProperties()));
    IceInternal::EndpointFactoryPtr factory =
        IceInternal::getProtocolPluginFacade(ic.communicator())->getEndpointFactory(c.type);
    // An ASSERT, because the next line dereferences the factory.
    ASSERT_TRUE(factory) << c.name;
    EXPECT_EQ(factory->protocol(), c.name);

    // Parsing a proxy opens no connection, so nothing has to listen on the port.
    Ice::ObjectPrx proxy = ic->stringToProxy(std::string("echo:") + c.name + " -h 127.0.0.1 -p 4061");
    Ice::EndpointSeq endpoints = proxy->ice_getEndpoints();
    ASSERT_EQ(endpoints.size(), 1u);
    Ice::EndpointInfoPtr info = endpoints[0]->getInfo();
    EXPECT_EQ(info->type(), c.type);
    EXPECT_EQ(info->secure(), c.secure);
    // Both layers must give the same type. For vessassl the outer info and the underlying one each
    // report 6; for vessatls each reports 10001. The plain protocol is not checked for an
    // underlying layer.
    if (c.secure) {
        // Beneath Ice's SSL layer is the transport's endpoint, made for this protocol.
        ASSERT_TRUE(info->underlying);
        EXPECT_EQ(info->underlying->type(), c.type);
        EXPECT_TRUE(info->underlying->secure());
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that the string begins with the protocol's name.
        EXPECT_EQ(endpoints[0]->toString().rfind(c.name, 0), 0u) << endpoints[0]->toString();
    }
    // Compares the printed form with the printed form of its own reparse, not with the string
    // typed above, because printing may spell out settings that the typed string left to defaults.
    EXPECT_EQ(ic->proxyToString(ic->stringToProxy(ic->proxyToString(proxy))), ic->proxyToString(proxy));
}

// The lambda turns each case's name into the test's suffix, so a failure reads as the protocol
// concerned and not as an index.
INSTANTIATE_TEST_SUITE_P(Protocols, PluginProtocolTest,
                         ::testing::Values(ProtocolCase{"vessasocket", 10000, false}, ProtocolCase{"vessassl", 6, true},
                                           ProtocolCase{"vessatls", 10001, true}),
                         [](const ::testing::TestParamInfo<ProtocolCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PluginTest, NotCreatedWhenThePropertyDoesNotNameIt)
{
    // With false the factory is made known to Ice but is not loaded by itself; loading still
    // depends on the plug-in's property.
    Ice::registerIceVessaSocket(false);
    Ice::PropertiesPtr properties = loadOnlyProperties();
    properties->setProperty("Ice.Plugin.IceVessaSocket", "");
    Ice::CommunicatorHolder ic(communicatorWith(properties));
    EXPECT_THROW(ic->getPluginManager()->getPlugin("IceVessaSocket"), Ice::NotRegisteredException);
    // Without the plug-in no endpoint factory claims the scheme, so the string cannot be parsed
    // into an endpoint.
    EXPECT_THROW(ic->stringToProxy("echo:vessasocket -h 127.0.0.1 -p 4061"), Ice::EndpointParseException);
}

// Calls the factory function directly and not through Ice's plug-in manager, so both objects can
// be made for one communicator, the second under a name and with an argument that the function
// must accept.
TEST(PluginTest, FactoryMakesAPluginWhateverNameAndArguments)
{
    Ice::CommunicatorHolder ic(communicatorWith(loadOnlyProperties()));
    Ice::StringSeq args;
    args.push_back("--anything");
    Ice::PluginPtr a = createIceVessaSocket(ic.communicator(), "IceVessaSocket", Ice::StringSeq());
    Ice::PluginPtr b = createIceVessaSocket(ic.communicator(), "other", args);
    // A null result from either cast fails the test, so this checks the concrete type as well as
    // that something was made.
    EXPECT_TRUE(IceVessaSocket::PluginPtr::dynamicCast(a));
    EXPECT_TRUE(IceVessaSocket::PluginPtr::dynamicCast(b));
}

// Runs the body in a fresh copy of the test program, so that the process-wide registration and the
// transport's one life are its own. The child exits 0 when every expectation held.
#define EXPECT_IN_FRESH_PROCESS(...)                                                                                   \
    do {                                                                                                               \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                                \
        EXPECT_EXIT(                                                                                                   \
            {                                                                                                          \
                __VA_ARGS__;                                                                                           \
                std::exit(::testing::Test::HasFailure() ? 1 : 0);                                                      \
            },                                                                                                         \
            ::testing::ExitedWithCode(0), "");                                                                         \
    } while (false)

// Loads the plug-in the way a deployed program does, from an entry point of the form
// library:function. Ice prefers a factory already registered under the plug-in's name to the entry
// point, so a registration left by another test would keep the library from being loaded. The
// fresh process rules that out.
TEST(PluginTest, EntryPointPropertyLoadsTheLibrary)
{
    EXPECT_IN_FRESH_PROCESS({
        Ice::PropertiesPtr properties = Ice::createProperties();
        properties->setProperty("Ice.Plugin.IceVessaSocket", "icevessasocket37:createIceVessaSocket");
        properties->setProperty("Ice.InitPlugins", "0");
        Ice::CommunicatorHolder ic(communicatorWith(properties));
        Ice::PluginPtr plugin = ic->getPluginManager()->getPlugin("IceVessaSocket");
        if (!IceVessaSocket::PluginPtr::dynamicCast(plugin)) {
            // Leaves with a code of its own: 2 means that the plug-in was not there, 1 that an
            // expectation failed. The parent accepts only 0, so both fail the test.
            std::exit(2);
        }
        ic->stringToProxy("echo:vessasocket -h 127.0.0.1 -p 4061");
    });
}

// The counterpart of registering with false: here the registration alone must load the plug-in, so
// the properties name no entry point.
TEST(PluginTest, RegisteredToLoadOnInitializationNeedsNoProperty)
{
    EXPECT_IN_FRESH_PROCESS({
        Ice::registerIceVessaSocket(true);
        Ice::PropertiesPtr properties = Ice::createProperties();
        properties->setProperty("Ice.InitPlugins", "0");
        Ice::CommunicatorHolder ic(communicatorWith(properties));
        if (!IceVessaSocket::PluginPtr::dynamicCast(ic->getPluginManager()->getPlugin("IceVessaSocket"))) {
            std::exit(2);
        }
    });
}

// Collects the warnings a communicator logs.
class WarningLogger : public Ice::Logger {
public:
    void print(const std::string&) override {}
    void trace(const std::string&, const std::string&) override {}
    // Warnings are kept in the order they were logged; the other kinds of message are dropped, so
    // counting entries counts warnings only.
    void warning(const std::string& text) override { warnings.push_back(text); }
    void error(const std::string&) override {}
    std::string getPrefix() override { return ""; }
    // Returns the same object, so a warning logged through a clone lands in the same list and is
    // not lost to the test.
    Ice::LoggerPtr cloneWithPrefix(const std::string&) override { return this; }
    std::vector<std::string> warnings;
};

// Follows the transport through two overlapping communicators. The first starts it and sets
// options, the second only sets options, and the count of active plug-ins goes 2, then 0 at the
// end. The transport is stopped when the second communicator goes, not the first.
void optionsScenario()
{
    // Declared before the communicators, so that it is in place when the first plug-in starts the
    // transport and still there when the last one stops it.
    VessaSocketTesting::ScriptedTransport transport;
    transport.refuseOption(VESSA_OPT_TLR);
    // The properties are set in a different order from the one expected below. The MTU is set
    // first here but comes last in the list, so the order must be the plug-in's own.
    Ice::PropertiesPtr first = pluginProperties();
    first->setProperty("IceVessaSocket.vessaUDP.mtu", "1000");
    first->setProperty("IceVessaSocket.logLevel", "3");
    first->setProperty("IceVessaSocket.vessaQ.opMode", "0");
    first->setProperty("IceVessaSocket.vessaUDP.ccMode", "-2");
    first->setProperty("IceVessaSocket.vessaQ.tlr", "5");
    first->setProperty("IceVessaSocket.logStats", "1");
    first->setProperty("IceVessaSocket.logStatsPeriod", "junk");
    // The handle keeps the logger's concrete type within reach; init.logger holds the same object
    // as a plain Ice::Logger.
    IceUtil::Handle<WarningLogger> logger = new WarningLogger;
    Ice::InitializationData init;
    init.properties = first;
    init.logger = logger;
    Ice::CommunicatorPtr a = Ice::initialize(init);
    // Absent, zero and unreadable values keep the transport's own; negative ones apply.
    const std::vector<std::pair<int, int>> expected{
        {VESSA_OPT_LOGLEVEL, 3}, {VESSA_OPT_CCTUNE, -2}, {VESSA_OPT_NETMON_PERIODIC, 1}, {VESSA_OPT_MTU, 1000}};
    // Compares the whole list, so an extra option, a missing one or a changed order fails. The
    // refused option is not in it, nor are opMode, which is 0, and logStatsPeriod, which is no
    // number.
    EXPECT_EQ(transport.options(), expected);
    bool warned = false;
    for (size_t i = 0; i < logger->warnings.size(); ++i) {
        // The warning has to name both the property and the value, so that whoever reads the log
        // knows which setting had no effect.
        warned = warned || logger->warnings[i].find("IceVessaSocket.vessaQ.tlr = 5") != std::string::npos;
    }
    EXPECT_TRUE(warned) << "a refused option is not passed over in silence";

    Ice::PropertiesPtr second = pluginProperties();
    second->setProperty("IceVessaSocket.vessaUDP.mtu", "1200");
    Ice::CommunicatorPtr b = communicatorWith(second);
    EXPECT_EQ(transport.starts(), 1) << "started once, by the first plug-in";
    // Options set later are added at the end, so the last entry is the one the second communicator
    // applied, although the transport was already running.
    EXPECT_EQ(transport.options().back(), std::make_pair(static_cast<int>(VESSA_OPT_MTU), 1200));
    EXPECT_EQ(IceVessaSocket::Plugin::activeCount(), 2);
    a->destroy();
    EXPECT_EQ(transport.stops(), 0) << "still running for the second communicator";
    b->destroy();
    EXPECT_EQ(transport.stops(), 1);
    EXPECT_EQ(IceVessaSocket::Plugin::activeCount(), 0);
}

// Runs in its own process because the scenario counts starts and stops from zero and lets the
// transport stop for good.
TEST(PluginTest, OptionsApplyInOrderAndEveryCommunicatorAppliesItsOwn)
{
    EXPECT_IN_FRESH_PROCESS(optionsScenario());
}

// Looks for the text anywhere within a warning. It is used both ways, to require a message and to
// rule one out; with no warnings logged it returns false.
bool warnedOf(const WarningLogger& logger, const std::string& text)
{
    for (size_t i = 0; i < logger.warnings.size(); ++i) {
        if (logger.warnings[i].find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The options the receiver program sets, as it sets them.
Ice::PropertiesPtr programProperties()
{
    Ice::PropertiesPtr properties = pluginProperties();
    // None of these four values is zero, so a running transport would be offered every one of
    // them. That gives the empty option list in failedStartScenario its meaning.
    properties->setProperty("IceVessaSocket.vessaUDP.mtu", "1000");
    properties->setProperty("IceVessaSocket.vessaQ.tlr", "5");
    properties->setProperty("IceVessaSocket.vessaQ.opMode", "1");
    properties->setProperty("IceVessaSocket.vessaUDP.ccMode", "1");
    return properties;
}

// Joins the warnings into one text for failure messages, so that a failed expectation in the child
// process shows what was logged instead.
std::string allOf(const WarningLogger& logger)
{
    std::string all;
    for (size_t i = 0; i < logger.warnings.size(); ++i) {
        all += logger.warnings[i] + "\n";
    }
    return all.empty() ? std::string("no warning") : all;
}

// A transport that cannot start leaves the communicator up, with one warning that names why: its
// other transports serve, and a socket of this one fails when it is made. The options are not
// offered to it, so no line claims that a transport which does not run refused them.
void failedStartScenario()
{
    VessaSocketTesting::ScriptedTransport transport;
    // Has to be scripted before Ice::initialize, since the plug-in starts the transport within
    // that call. The -1 comes back in the warning's text.
    transport.scriptStart(-1);
    IceUtil::Handle<WarningLogger> logger = new WarningLogger;
    Ice::InitializationData init;
    init.properties = programProperties();
    init.logger = logger;
    Ice::CommunicatorPtr ic = Ice::initialize(init);
    EXPECT_TRUE(warnedOf(*logger,
                         "IceVessaSocket: the transport could not be started: vessaInitialize returned -1; its "
                         "endpoints fail when they make sockets"))
        << allOf(*logger);
    // Four options were set, so a plug-in that went on to offer them could add up to four more
    // warnings; one is the limit.
    EXPECT_EQ(logger->warnings.size(), 1u) << allOf(*logger);
    EXPECT_FALSE(warnedOf(*logger, "refused")) << allOf(*logger);
    EXPECT_TRUE(transport.options().empty());
    // An attempt counts as a start even when it fails.
    EXPECT_EQ(transport.starts(), 1);
    // The count is of active plug-ins, not of running transports, so it rises after a failed start
    // too and must fall again when the communicator is destroyed.
    EXPECT_EQ(IceVessaSocket::Plugin::activeCount(), 1);
    Ice::ObjectAdapterPtr tcp = ic->createObjectAdapterWithEndpoints("tcp", "tcp -h 127.0.0.1");
    EXPECT_FALSE(tcp->getEndpoints().empty()) << "the other transports serve";
    ic->destroy();
    EXPECT_EQ(IceVessaSocket::Plugin::activeCount(), 0);
    EXPECT_EQ(transport.stops(), 1) << "the last plug-in stops the transport, started or not";
}

TEST(PluginTest, FailedStartLeavesTheCommunicatorUpAndNamesTheReason)
{
    EXPECT_IN_FRESH_PROCESS(failedStartScenario());
}

// A transport build that lacks a call the plug-in makes outside the socket calls: the plug-in
// starts without the transport, naming the call, and never calls it.
class PluginMissingCallTest : public ::testing::TestWithParam<const char*> {};

void missingCallScenario(const char* call)
{
    VessaSocketTesting::ScriptedTransport transport;
    // The scenario runs once for each call in the parameter list. With vessaShutdown, for example,
    // the warning must say that the library lacks the call vessaShutdown.
    transport.lackCall(call);
    IceUtil::Handle<WarningLogger> logger = new WarningLogger;
    Ice::InitializationData init;
    init.properties = programProperties();
    init.logger = logger;
    Ice::CommunicatorPtr ic = Ice::initialize(init);
    EXPECT_TRUE(warnedOf(*logger, std::string("IceVessaSocket: the transport could not be started: the transport "
                                              "library lacks the call ") +
                                      call + "; its endpoints fail when they make sockets"))
        << allOf(*logger);
    EXPECT_EQ(logger->warnings.size(), 1u) << allOf(*logger);
    // The plug-in has to look for the calls before it starts anything. In failedStartScenario the
    // count is 1, because there the start itself was tried.
    EXPECT_EQ(transport.starts(), 0) << "a transport without the call is not started";
    // Making the adapter listens at once, which needs a socket, so the failure shows here and not
    // when the communicator was made.
    EXPECT_THROW(ic->createObjectAdapterWithEndpoints("vessa", "vessasocket -h 127.0.0.1"), Ice::SocketException);
    Ice::ObjectAdapterPtr tcp = ic->createObjectAdapterWithEndpoints("tcp", "tcp -h 127.0.0.1");
    EXPECT_FALSE(tcp->getEndpoints().empty()) << "the other transports serve";
    ic->destroy();
    EXPECT_EQ(IceVessaSocket::Plugin::activeCount(), 0);
}

TEST_P(PluginMissingCallTest, StartsWithoutTheTransportAndNamesTheCall)
{
    // The child runs this same parameterised test again, so GetParam() gives it the same call.
    EXPECT_IN_FRESH_PROCESS(missingCallScenario(GetParam()));
}

// The parameters are the names of transport calls and double as test suffixes.
INSTANTIATE_TEST_SUITE_P(Calls, PluginMissingCallTest, ::testing::Values("vessasetsockopt", "vessaShutdown"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The transport has one life per process: a communicator made after the last plug-in stopped it
// still starts, says so, and its transport's sockets fail when they are made.
void secondLifeScenario()
{
    {
        // Leaving the block destroys this communicator. The count falls from 1 to 0, which stops
        // the transport and sets up the state the second communicator must cope with.
        Ice::CommunicatorHolder first(communicatorWith(pluginProperties()));
        if (IceVessaSocket::Plugin::activeCount() != 1) {
            ADD_FAILURE() << "the first communicator's plug-in is not counted";
        }
    }
    IceUtil::Handle<WarningLogger> logger = new WarningLogger;
    Ice::InitializationData init;
    init.properties = pluginProperties();
    init.logger = logger;
    // Must not throw: the loss of the transport is reported as a warning, and only making a socket
    // raises an exception.
    Ice::CommunicatorHolder second(Ice::initialize(init));
    EXPECT_TRUE(warnedOf(*logger, "the transport library was stopped earlier in this process"));
    EXPECT_THROW(second->createObjectAdapterWithEndpoints("vessa", "vessasocket -h 127.0.0.1"), Ice::SocketException);
}

// Ends the transport's life for its process, so run in the main test program it would break the
// tests that need the library running.
TEST(PluginTest, ACommunicatorAfterTheTransportsLifeStartsWithoutIt)
{
    EXPECT_IN_FRESH_PROCESS(secondLifeScenario());
}

// On the transport library itself: an option reaches its global configuration.
TEST(PluginTransportTest, OptionsApplyAndTheTransportOutlivesAllButTheLastPlugin)
{
    // Keeps the transport from being stopped when the communicators made here are destroyed, which
    // would end it for the tests that follow.
    ASSERT_EQ(keepTransportRunning(), "");
    // Counts are compared with this starting value and not with fixed numbers, so plug-ins already
    // active in the process do not matter.
    const int before = IceVessaSocket::Plugin::activeCount();
    Ice::PropertiesPtr properties = pluginProperties();
    properties->setProperty("IceVessaSocket.vessaUDP.mtu", "1000");
    // A value of 0 keeps the transport's own setting, so only the MTU is changed.
    properties->setProperty("IceVessaSocket.vessaQ.tlr", "0");
    {
        Ice::CommunicatorHolder ic(communicatorWith(properties));
        EXPECT_EQ(IceVessaSocket::Plugin::activeCount(), before + 1);
        // The symbol can be null when the library lacks the call. Calling it then would crash the
        // whole program, while this check fails one test.
        ASSERT_TRUE(&vessagetsockopt != 0);
        int value = 0;
        int length = sizeof(value);
        ASSERT_EQ(vessagetsockopt(VESSA_OPT_MTU, &value, &length), 0);
        EXPECT_EQ(value, 1000);
    }
    // The holder's block has ended, so its plug-in no longer counts, while the transport stays up
    // for the others.
    EXPECT_EQ(IceVessaSocket::Plugin::activeCount(), before);
    // Still running: a further communicator starts without complaint.
    Ice::CommunicatorHolder again(communicatorWith(pluginProperties()));
    EXPECT_EQ(IceVessaSocket::Plugin::activeCount(), before + 1);
}

} // namespace
