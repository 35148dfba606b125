// The built-in self-tests, run the way a harness would: selected by version through the registry.
#include "transport/src/selftest/testApi.h"
#include "transport/src/core/apiRegistry.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

namespace {

class TestApiTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        m_api = static_cast<test_api_t*>(selectApiProvider(API_TEST, 1, TEST_API_VERSION));
        ASSERT_NE(m_api, nullptr);
        EXPECT_EQ(m_api->version, 1u);
        testApiSetTimeScale(2);
    }
    void TearDown() override
    {
        testApiSetTimeScale(100);
        TransportTest::TearDown();
    }
    test_api_t* m_api = nullptr;
};

struct SelfTestCase {
    const char* name;
    uint32_t number;
    const char* title; // null: the test has no title line
    const char* line;  // a line the test must log
};

class CarriedSelfTest : public TestApiTest, public ::testing::WithParamInterface<SelfTestCase> {};

TEST_P(CarriedSelfTest, passesAndLogsItsTitle)
{
    const SelfTestCase& c = GetParam();
    EXPECT_EQ(m_api->run_apu_test_unit(c.number), 0);
    if (c.title != nullptr) {
        EXPECT_TRUE(
            m_log.contains(std::string("    !!!!!!!!!!!!!!!!!!!!!!\t") + c.title + "\t!!!!!!!!!!!!!!!!!!!!!!\n"));
    }
    EXPECT_TRUE(m_log.contains(c.line)) << c.line;
    EXPECT_FALSE(m_log.contains("Unrecognized case id"));
}

const SelfTestCase kCarried[] = {
    {"fsm", 7, "FSM test", "fsm: fsm_test_function2 state 1, event 1"},
    {"timers", 10, "Timers", "timers fired"},
    {"objectStore", 12, "Object Store Test Cases", "object store test passed"},
    {"coreLock", 13, "Core Lock Test Cases", "Core Lock Test Cases"},
    {"coreRwLock", 15, "Core Lock Unit Tests", "w3 Unlock ^ Write ^"},
    {"osRwLock", 16, "OS RW Lock Unit Tests", "Test 2\n"},
    {"timerApi", 17, nullptr, "Finished Timer API tests..."},
    {"logging", 444, "Logging", "TEST-A at level 2: expected to appear"},
    {"none", 666, "None", "None"},
};

INSTANTIATE_TEST_SUITE_P(Numbers, CarriedSelfTest, ::testing::ValuesIn(kCarried),
                         [](const ::testing::TestParamInfo<SelfTestCase>& info) { return info.param.name; });

TEST_F(TestApiTest, loggingTestLinesFollowTheirCategoryLevels)
{
    ASSERT_EQ(m_api->run_apu_test_unit(444), 0);
    EXPECT_TRUE(m_log.contains("TEST-C at level 6: expected to appear"));
    EXPECT_FALSE(m_log.contains("TEST-A at level 3"));
    EXPECT_FALSE(m_log.contains("NOT expected to appear"));
}

TEST_F(TestApiTest, unknownNumbersAreReported)
{
    EXPECT_EQ(m_api->run_apu_test_unit(4), 0);
    EXPECT_TRUE(m_log.contains("    Unrecognized case id '4'\n"));
    EXPECT_EQ(m_api->run_apu_test_unit(9999), 0);
    EXPECT_TRUE(m_log.contains("    Unrecognized case id '9999'\n"));
}

} // namespace
