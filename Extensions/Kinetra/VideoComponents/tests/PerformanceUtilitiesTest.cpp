#include "Extensions/Kinetra/VideoComponents/CpuFeatures.h"
#include "Extensions/Kinetra/VideoComponents/PendingTasks.h"
#include "Extensions/Kinetra/VideoComponents/PerformanceLogger.h"

#include "Properties/PropertiesSystem.h"
#include "utilities/LibraryLoader/testing/ScratchFolder.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Statistics/DataAccumulatorTracker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace {

using Utilities::Testing::LogCapture;

// A period timer the test moves on by hand.
class ManualTimer : public Utilities::ITimer {
public:
    void start() override { *started = *now; }
    double elapsed() const override { return *now - *started; }
    std::shared_ptr<double> now = std::make_shared<double>(0.0);
    std::shared_ptr<double> started = std::make_shared<double>(0.0);
};

class PerformanceLoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        logFile = (folder.path() / "performance.log").string();
        add("PerformanceLog.FPS.IsEnabled", "0");
        add("PerformanceLog.SampleRate.IsEnabled", "1");
        add("PerformanceLog.Filename", logFile);
        add("PerformanceLog.MaxFileSize", "5120");
    }
    void TearDown() override { g_perfLogger.setFile("", Utilities::Log::NONE, 0); }

    void add(const std::string& key, const std::string& value)
    {
        PropertyInfo info;
        info.name = key;
        info.value = value;
        props->addProperty(info, Utilities::IProperty::DEFAULT);
    }
    std::unique_ptr<PerformanceLogger> make()
    {
        return std::make_unique<PerformanceLogger>(props, [this] { return timer; });
    }
    // Frames at 30 a second for the given seconds.
    void run(PerformanceLogger& logger, int seconds)
    {
        for (int frame = 0; frame < 30 * seconds; ++frame) {
            *timer->now += 1.0 / 30;
            logger.logSampleRate();
        }
    }
    std::string fileText() const
    {
        std::ifstream in(logFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    Utilities::Testing::ScratchFolder folder;
    std::string logFile;
    std::shared_ptr<Utilities::PropertiesSystem> props = std::make_shared<Utilities::PropertiesSystem>("root");
    std::shared_ptr<ManualTimer> timer = std::make_shared<ManualTimer>();
};

TEST_F(PerformanceLoggerTest, EveryOtherPeriodWritesTheFramesOfTheLastOne)
{
    add("PerformanceLog.Latency.LogFrequency", "2");
    auto logger = make();
    run(*logger, 6);
    g_perfLogger.setFile("", Utilities::Log::NONE, 0);
    const std::string text = fileText();
    std::size_t lines = 0;
    for (std::size_t at = text.find("Performance Sample Rate: "); at != std::string::npos;
         at = text.find("Performance Sample Rate: ", at + 1))
        ++lines;
    // Periods end at about 1, 2, ... 5 seconds, and every second one is written.
    EXPECT_EQ(lines, 2u);
    EXPECT_NE(text.find("Performance Sample Rate: 29"), std::string::npos) << text;
}

TEST_F(PerformanceLoggerTest, FrequencyZeroSwitchesLoggingOffWithOneWarning)
{
    add("PerformanceLog.Latency.LogFrequency", "0");
    LogCapture log(Utilities::Log::WARN);
    auto logger = make();
    run(*logger, 3);
    EXPECT_FALSE(logger->sampleRateEnabled());
    EXPECT_EQ(log.linesWith("Log frequency is set to 0 so no logging will be done").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(logFile));
}

TEST(DataAccumulatorTrackerTest, SumIsHandedOverOnce)
{
    Utilities::DataAccumulatorTracker tracker("ReceivedData");
    tracker.addSample(3);
    tracker.addSample(4);
    EXPECT_EQ(tracker.getAverage(), 7);
    EXPECT_EQ(tracker.getMaximumAverage(), 7);
    EXPECT_EQ(tracker.getSum(), 7);
    EXPECT_EQ(tracker.getSum(), 0);
    EXPECT_EQ(tracker.getId(), "ReceivedData");
}

TEST(CpuFeaturesTest, AgreesWithTheCompilersView)
{
    CpuFeatures features;
    EXPECT_EQ(features.isSseSupported(), __builtin_cpu_supports("sse") != 0);
    EXPECT_EQ(features.isSse2Supported(), __builtin_cpu_supports("sse2") != 0);
    EXPECT_EQ(features.hasSSE4_2(), __builtin_cpu_supports("sse4.2") != 0);
}

class FlagTask : public Cxx::Internal::ITaskHolder {
public:
    explicit FlagTask(bool running) : m_running(running) {}
    bool isValid() const override { return m_running; }

private:
    bool m_running;
};

TEST(PendingTasksTest, APushDropsFinishedTasksAndKeepsTheOrder)
{
    auto done1 = std::make_shared<FlagTask>(false);
    auto running = std::make_shared<FlagTask>(true);
    auto done2 = std::make_shared<FlagTask>(false);
    auto fresh = std::make_shared<FlagTask>(true);
    Cxx::Internal::pushTask(done1);
    Cxx::Internal::pushTask(running);
    Cxx::Internal::pushTask(done2);
    Cxx::Internal::pushTask(fresh);
    const auto tasks = Cxx::Internal::pendingTasks();
    ASSERT_GE(tasks.size(), 2u);
    EXPECT_EQ(tasks[tasks.size() - 2], running);
    EXPECT_EQ(tasks.back(), fresh);
    for (const auto& task : tasks)
        EXPECT_TRUE(task != done1 && task != done2);
}

TEST(PendingTasksTest, AFutureHolderIsValidOnlyWhileItsTaskRuns)
{
    std::promise<void> gate;
    std::shared_future<void> future = gate.get_future().share();
    Cxx::Internal::TaskHolderT<void> holder(future);
    EXPECT_TRUE(holder.isValid());
    gate.set_value();
    EXPECT_FALSE(holder.isValid());
    EXPECT_FALSE(Cxx::Internal::TaskHolderT<void>(std::shared_future<void>()).isValid());
    EXPECT_FALSE(Cxx::Internal::TaskHolderT<void>(std::async(std::launch::deferred, [] {}).share()).isValid());
}

// A task runs on a thread of its own and stays among the pending tasks while it runs: the caller
// drops its future at once (were it the last holder, dropping it would wait for the task).
TEST(PendingTasksTest, AsyncRunsOnItsOwnThreadAndIsKeptWhileItRuns)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<std::thread::id> ran;
    const std::size_t before = Cxx::Internal::pendingTasks().size();
    Cxx::async<void>([&] {
        ran.set_value(std::this_thread::get_id());
        released.wait();
    });
    const std::thread::id worker = ran.get_future().get();
    EXPECT_NE(worker, std::this_thread::get_id());
    const auto tasks = Cxx::Internal::pendingTasks();
    ASSERT_EQ(tasks.size(), before + 1);
    EXPECT_TRUE(tasks.back()->isValid());
    const std::shared_ptr<Cxx::Internal::ITaskHolder> finished = tasks.back();
    release.set_value();
    while (finished->isValid())
        std::this_thread::yield();
    // Finished: the next push drops it.
    Cxx::async<void>([] {}).wait();
    for (const auto& task : Cxx::Internal::pendingTasks())
        EXPECT_NE(task, finished);
}

} // namespace
