/*
 * Exercises the registry that maps API ids to their providers. The first test runs the real start
 * and stop of the built-in providers; the fixture's tests begin with an empty registry, declare
 * every id under a made-up name and register small local providers. Teardown is observed through
 * g_uninits, to which the uninit callback appends names. The registry is shared by the whole
 * process, so every test has to end with its providers deleted.
 */
#include "transport/src/core/apiRegistry.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"
#include "transport/src/mempool/mempool.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using VessaTesting::LogCapture;

TEST(ApiRegistryStart, BuiltInProvidersStartInOrderAndStopInReverse)
{
    LogCapture log;
    // The memory pool is brought up before the providers and shut down after they are deleted, at
    // the end of the test.
    ASSERT_EQ(noapiMempoolInitialize(), 0);
    ASSERT_EQ(initializeApiProviders(), 0);
    // A lookup returns the provider registered last, so finding module_dtree here shows that no
    // further module has been registered yet.
    auto* module = static_cast<module_api_t*>(getApiProvider(API_MODULE));
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->name, "module_dtree") << "the core registers the other modules after the providers";
    EXPECT_NE(getApiProvider(API_CORE_OSIF), nullptr);
    EXPECT_EQ(getApiProvider(API_LOG), cachedApiProviders[CACHED_API_LOG]);
    EXPECT_EQ(getApiProvider(API_MEMPOOL), cachedApiProviders[CACHED_API_MEMPOOL]);
    EXPECT_EQ(getApiProvider(API_FLOW), cachedApiProviders[CACHED_API_FLOW]);
    EXPECT_EQ(getApiProvider(API_FSM), cachedApiProviders[CACHED_API_FSM]);
    EXPECT_EQ(getApiProvider(API_PROFILING), cachedApiProviders[CACHED_API_PROFILING]);
    EXPECT_EQ(getApiProvider(API_ENDPOINT_METRICS), cachedApiProviders[CACHED_API_ENDPOINT_METRICS]);
    EXPECT_NE(getApiProvider(API_SAMPLE_OSIF), nullptr);

    // Which APIs must have a provider, by identifier.
    const uint8_t mandatory[API_COUNT + 1] = {0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0, 1, 0, 1, 0, 0};
    // The table is indexed by API id. Ids start at 1, so entry 0 is only padding and the loop
    // includes API_COUNT itself.
    for (uint32_t id = 1; id <= API_COUNT; ++id) {
        EXPECT_EQ(apiRegistryIsMandatory(id), mandatory[id]) << "API " << id;
    }

    log.clear();
    // 2 reports that the call came in the wrong state: a start when already started here, and a
    // second delete further down.
    EXPECT_EQ(initializeApiProviders(), 2);
    EXPECT_TRUE(log.contains("initializeApiProviders being called again!"));
    EXPECT_EQ(getApiProvider(API_MODULE), module) << "a second start changes nothing";

    EXPECT_EQ(getApiProvider(25), nullptr);
    EXPECT_TRUE(log.contains("getApiProvider: no API registered for id '25'!"));

    EXPECT_EQ(deleteApiProviders(), 0);
    EXPECT_EQ(cachedApiProviders[CACHED_API_LOG], nullptr);
    EXPECT_EQ(cachedApiProviders[CACHED_API_MEMPOOL], nullptr);
    EXPECT_EQ(cachedApiProviders[CACHED_API_FLOW], nullptr);
    EXPECT_EQ(cachedApiProviders[CACHED_API_PROFILING], nullptr);
    EXPECT_EQ(deleteApiProviders(), 2);
    EXPECT_EQ(noapiMempoolShutdown(), 0);
}

// Global because the uninit callback gets nothing but the provider pointer. SetUp clears it, so
// names do not carry over between tests.
std::vector<std::string> g_uninits;

// The registry handles providers as plain void pointers, so any struct will do as long as the
// callbacks cast it back to the same type.
struct Provider {
    const char* name;
    unsigned version;
};

int recordUninit(void* provider)
{
    g_uninits.push_back(static_cast<Provider*>(provider)->name);
    return 0;
}

// Accepts a provider only for exactly one criterion that equals its version. The count is checked
// before va_arg, so an argument that was not passed is never read. Callers must pass the criterion
// as unsigned, hence 1u in the tests.
int selectVersion(void* provider, unsigned count, va_list criteria)
{
    return count == 1 && va_arg(criteria, unsigned) == static_cast<Provider*>(provider)->version;
}

// Providers are locals of the test body and are gone when TearDown runs. A test that registers one
// with recordUninit must therefore delete or unregister it before it returns, as otherwise the
// callback would read a dead object.
class ApiRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_uninits.clear();
        ASSERT_EQ(apiRegistryCreateEmpty(), 0);
        ASSERT_EQ(init_log_api_provider(&m_logApi), 0);
        for (uint32_t id = 1; id <= API_COUNT; ++id) {
            // Only API_STATS gets a selector, which lets the tests compare selection with and
            // without one.
            ASSERT_EQ(registerApi(id, m_names[id].c_str(), 0, id == API_STATS ? selectVersion : nullptr), 0);
        }
    }
    void TearDown() override
    {
        deleteApiProviders();
        uninit_log_api_provider(&m_logApi);
    }

    log_api_t m_logApi{};
    LogCapture m_log;
    // Kept in the fixture so that the c_str pointers given to registerApi stay valid until
    // TearDown is done. Entry 0 is unused, which makes the name match the id: m_names[2] is
    // "api2".
    std::vector<std::string> m_names = [] {
        std::vector<std::string> names;
        for (int i = 0; i <= API_COUNT; ++i) {
            names.push_back("api" + std::to_string(i));
        }
        return names;
    }();
};

TEST_F(ApiRegistryTest, RegistrationRefusesUndeclaredApisAndDuplicates)
{
    Provider a{"a", 1};
    EXPECT_EQ(registerApi(API_LOG, "again", 1, nullptr), 7);
    EXPECT_TRUE(
        m_log.contains("registerApi: failed to register API 'again' as its slot is already occupied by 'api2'!"));
    // Id 30 was never declared, so there is no slot to hold the provider.
    EXPECT_EQ(registerApiProvider(30, "a", &a, nullptr), 7);
    EXPECT_EQ(registerApiProvider(API_TEST, "a", &a, nullptr), 0);
    // The same pointer is refused a second time, and the first registration stays in force.
    EXPECT_EQ(registerApiProvider(API_TEST, "a", &a, nullptr), 7);
    EXPECT_TRUE(m_log.contains("Attempting to register a provider 'a' that was already registered!"));
    EXPECT_EQ(getApiProvider(API_TEST), &a);
}

TEST_F(ApiRegistryTest, LastRegisteredProviderIsTheDefault)
{
    Provider v20{"v20", 20};
    Provider v21{"v21", 21};
    registerApiProvider(API_CONTROL_CHANNEL_PROTOCOL, "v20", &v20, nullptr);
    registerApiProvider(API_CONTROL_CHANNEL_PROTOCOL, "v21", &v21, nullptr);
    EXPECT_EQ(getApiProvider(API_CONTROL_CHANNEL_PROTOCOL), &v21);
    EXPECT_EQ(getApiProvider(API_TIMER), nullptr);
    EXPECT_TRUE(m_log.contains("getApiProvider: failed to get a provider for API 'api5'!"));
}

TEST_F(ApiRegistryTest, SelectorPicksTheFirstAcceptedProviderFrontFirst)
{
    Provider one{"one", 1};
    Provider two{"two", 2};
    Provider alsoOne{"alsoOne", 1};
    registerApiProvider(API_STATS, "one", &one, nullptr);
    registerApiProvider(API_STATS, "two", &two, nullptr);
    registerApiProvider(API_STATS, "alsoOne", &alsoOne, nullptr);
    // New providers go to the front, so the search order is alsoOne, two, one. Version 1 therefore
    // finds alsoOne before one.
    EXPECT_EQ(selectApiProvider(API_STATS, 1, 1u), &alsoOne);
    EXPECT_EQ(selectApiProvider(API_STATS, 1, 2u), &two);
    m_log.clear();
    EXPECT_EQ(selectApiProvider(API_STATS, 1, 9u), &alsoOne) << "none matches: the default";
    EXPECT_EQ(m_log.count("W [global]: selectApiProvider:"), 2u);
    EXPECT_TRUE(m_log.contains("returning default provider 'alsoOne' for API 'api16'"));
    // With two criteria selectVersion accepts nobody, even though the first would match, and the
    // result is again the front provider.
    EXPECT_EQ(selectApiProvider(API_STATS, 2, 1u, 1u), &alsoOne);

    Provider plain{"plain", 0};
    registerApiProvider(API_TIMER, "plain", &plain, nullptr);
    EXPECT_EQ(selectApiProvider(API_TIMER, 1, 5u), &plain) << "no selector: the front provider";
    // This API has neither a provider nor a selector, so either message is accepted.
    EXPECT_EQ(selectApiProvider(API_TIMER_SOURCE, 0), nullptr);
    EXPECT_TRUE(m_log.contains("selectApiProvider: failed to get a provider for API 'api4'!") ||
                m_log.contains("API selector is not registered for 'api4'"));
}

TEST_F(ApiRegistryTest, ShutdownUninitialisesFrom18DownAndFrontFirst)
{
    Provider first{"module_dtree", 0};
    Provider second{"module_apu", 0};
    Provider last{"log_configurator", 0};
    Provider test{"test", 0};
    Provider core{"core", 0};
    // The registration order differs from the teardown order on purpose of the check: ids are
    // taken from the highest down, and within API_MODULE the last registered goes first.
    registerApiProvider(API_CORE_OSIF, "core", &core, recordUninit);
    registerApiProvider(API_MODULE, "module_dtree", &first, recordUninit);
    registerApiProvider(API_MODULE, "module_apu", &second, recordUninit);
    registerApiProvider(API_MODULE, "log_configurator", &last, recordUninit);
    registerApiProvider(API_TEST, "test", &test, recordUninit);
    ASSERT_EQ(deleteApiProviders(), 0);
    EXPECT_EQ(g_uninits, (std::vector<std::string>{"test", "log_configurator", "module_apu", "module_dtree", "core"}));
}

TEST_F(ApiRegistryTest, UnregisteringAProviderRunsItsUninitOnce)
{
    Provider p{"p", 0};
    registerApiProvider(API_FSM, "p", &p, recordUninit);
    EXPECT_EQ(unregisterApiProvider(API_FSM, &p), 0);
    // Removing a provider that is no longer registered still returns 0, but its uninit is not run
    // again.
    EXPECT_EQ(unregisterApiProvider(API_FSM, &p), 0);
    EXPECT_EQ(g_uninits, (std::vector<std::string>{"p"}));
    EXPECT_EQ(getApiProvider(API_FSM), nullptr);
}

} // namespace
