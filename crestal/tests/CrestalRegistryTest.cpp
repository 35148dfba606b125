#include "crestal/CrestalRegistry.h"
#include "crestal/CrestalObjectT.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Crestal::CrestalObjectT;
using Crestal::CrestalRegistry;
using Crestal::RegistryNotFoundException;

std::atomic<int> g_destroyed{0};

class Director : public CrestalObjectT<Director> {
public:
    explicit Director(int tag = 0) : tag(tag) {}
    ~Director() override { ++g_destroyed; }
    static std::string m_crestalName;
    int tag;
};
std::string Director::m_crestalName = "Director";

class Sink : public CrestalObjectT<Sink> {
public:
    static std::string m_crestalName;
};
std::string Sink::m_crestalName = "IceVideoMediaPlaneSink";

// Its destructor uses the registry: it removes a companion and registers a marker.
class Reentrant : public CrestalObjectT<Reentrant> {
public:
    ~Reentrant() override
    {
        auto* registry = CrestalRegistry::instance();
        registry->remove("companion");
        registry->add("marker", std::make_shared<Sink>());
        try {
            registry->get<Reentrant>(m_crestalName);
            sawItself = true;
        } catch (const RegistryNotFoundException&) {
        }
    }
    static std::string m_crestalName;
    static bool sawItself;
};
std::string Reentrant::m_crestalName = "Reentrant";
bool Reentrant::sawItself = false;

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CrestalRegistry::instance()->clear();
        g_destroyed = 0;
    }
    void TearDown() override { CrestalRegistry::instance()->clear(); }
    CrestalRegistry& registry() { return *CrestalRegistry::instance(); }
};

std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const RegistryNotFoundException& e) {
        return e.what();
    }
    return "<no exception>";
}

TEST_F(RegistryTest, AddGetRemoveAndMessages)
{
    EXPECT_EQ(messageOf([&] { registry().get<Director>("Nobody"); }),
              "CrestalRegistry::get - object not in registry: Nobody");
    registry().add("Director", std::make_shared<Director>(1));
    EXPECT_EQ(registry().get<Director>("Director")->tag, 1);
    EXPECT_EQ(messageOf([&] { registry().get<Sink>("Director"); }),
              "CrestalRegistry::get - dynamic pointer cast failed");
    registry().add("null", nullptr);
    EXPECT_EQ(messageOf([&] { registry().get<Director>("null"); }),
              "CrestalRegistry::get - dynamic pointer cast failed");

    auto held = registry().get<Director>("Director");
    registry().remove("Director");
    registry().remove("Director");
    EXPECT_EQ(g_destroyed, 0) << "a caller's copy keeps the object alive";
    EXPECT_EQ(held->tag, 1);
    held.reset();
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(RegistryTest, AddReplacesAndDestroysThePreviousObjectFirst)
{
    registry().add("Director", std::make_shared<Director>(1));
    auto second = std::make_shared<Director>(2);
    registry().add("Director", second);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(registry().get<Director>("Director")->tag, 2);
    registry().clear();
    EXPECT_EQ(messageOf([&] { registry().get<Director>("Director"); }),
              "CrestalRegistry::get - object not in registry: Director");
    EXPECT_EQ(g_destroyed, 1) << "the test still holds the second";
}

TEST_F(RegistryTest, SecondCreateReturnsTheFirstInstanceAndDeletesItsArgument)
{
    auto first = Director::create(new Director(1));
    auto second = Director::create(new Director(2));
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(second->tag, 1);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(first->m_id, -1);
}

TEST_F(RegistryTest, PerSessionKeys)
{
    EXPECT_EQ(CrestalRegistry::getIdName(3, "IceVideoMediaPlaneSink"), "3:IceVideoMediaPlaneSink");
    EXPECT_EQ(CrestalRegistry::getIdName(0, "X"), "0:X");
    EXPECT_EQ(CrestalRegistry::getIdName(-12, "X"), "-12:X");

    auto sink3 = Sink::create(3, new Sink);
    auto sink4 = Sink::create(4, new Sink);
    EXPECT_NE(sink3.get(), sink4.get());
    EXPECT_EQ(sink3->m_id, 3);
    EXPECT_EQ(registry().get<Sink>(CrestalRegistry::getIdName(3, Sink::m_crestalName)).get(), sink3.get());
    EXPECT_EQ(messageOf([] { Sink::create(3, new Sink); }),
              "IceVideoMediaPlaneSink::create - object already in registry.");
    EXPECT_EQ(registry().get<Sink>("3:IceVideoMediaPlaneSink").get(), sink3.get()) << "the registered one stays";

    registry().add(5, "Director", std::make_shared<Director>(5));
    EXPECT_EQ(registry().get<Director>("5:Director")->tag, 5);
    registry().remove("5:Director");
    EXPECT_FALSE(registry().contains("5:Director"));
}

TEST_F(RegistryTest, DestructorMayReenterTheRegistry)
{
    Reentrant::sawItself = false;
    registry().add("companion", std::make_shared<Director>(9));
    Reentrant::create(new Reentrant);
    registry().remove("Reentrant");
    EXPECT_FALSE(Reentrant::sawItself) << "the entry leaves the map before the object is destroyed";
    EXPECT_FALSE(registry().contains("companion"));
    EXPECT_TRUE(registry().contains("marker"));

    Reentrant::create(new Reentrant);
    registry().add("companion", std::make_shared<Director>(9));
    registry().clear();
    EXPECT_EQ(g_destroyed, 2);
    // The marker registered by the destructor during clear was released by the same clear.
    EXPECT_FALSE(registry().contains("marker"));
}

TEST_F(RegistryTest, ConcurrentCreateOfOneNameYieldsOneInstance)
{
    constexpr int threads = 8;
    std::vector<std::shared_ptr<Director>> results(threads);
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&, i] {
            ++ready;
            while (ready.load() < threads) {
                std::this_thread::yield();
            }
            results[i] = Director::create(new Director(i));
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    for (const auto& r : results) {
        EXPECT_EQ(r.get(), results[0].get());
    }
    EXPECT_EQ(g_destroyed, threads - 1);
}

TEST(RegistryInstanceTest, FirstUseFromManyThreadsSeesOneRegistry)
{
    std::vector<CrestalRegistry*> seen(8);
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i) {
        workers.emplace_back([&, i] { seen[i] = CrestalRegistry::instance(); });
    }
    for (auto& w : workers) {
        w.join();
    }
    for (auto* r : seen) {
        EXPECT_EQ(r, seen[0]);
    }
}

} // namespace
