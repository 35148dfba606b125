// The video source's hand-off and capture thread over a source of the test's own: which images
// count as taken, when the thread waits for the pipelines, and what a thread that ends by an
// exception leaves behind.
#include "Extensions/Kinetra/Pipeline/VideoSource.h"

#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace Pipeline;

namespace {

// Generous: a passing run takes a small part of it.
constexpr auto kPatience = std::chrono::seconds(5);

// Captures a small frame whenever asked, counts its captures and the ends of its thread.
class CountingSource : public VideoSource {
public:
    ~CountingSource() override { stopThread(); }

    std::string getId() const override { return "0"; }
    int getType() const override { return 0; }
    SourceInfo getSourceInfo() override { return {}; }
    std::shared_ptr<ICursorInfo> getCursorInfo() const override { return nullptr; }
    IEncodePipeline::Sources getSources() override { return {}; }
    void setUpdateRate(unsigned int) override {}

    template <typename Condition> bool waitUntil(Condition condition)
    {
        std::unique_lock<std::mutex> lock(m_countMutex);
        return m_changed.wait_for(lock, kPatience, [&] { return condition(*this); });
    }
    std::size_t captures = 0;
    std::size_t threadEnds = 0;

protected:
    int refreshState(std::shared_ptr<ProductionSync>) override { return 0; }
    CapturedImage capture(std::function<void()>) override
    {
        CapturedImage image;
        image.frame =
            VideoPoolCheckout(MediaFactory::createMedia(FrameData(createFrameInfo(
                                  4, 4, MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia)))),
                              {});
        std::lock_guard<std::mutex> lock(m_countMutex);
        ++captures;
        m_changed.notify_all();
        return image;
    }
    void cleanUpSources() override
    {
        std::lock_guard<std::mutex> lock(m_countMutex);
        ++threadEnds;
        m_changed.notify_all();
    }

private:
    std::mutex m_countMutex;
    std::condition_variable m_changed;
};

// A pipeline that takes or declines every image and never finishes one; it may throw instead.
class ScriptedPipeline : public IEncodePipeline {
public:
    explicit ScriptedPipeline(bool takes, bool throws = false) : m_takes(takes), m_throws(throws) {}
    void start() override {}
    void stop() override {}
    void addDispatcher(std::weak_ptr<VideoSourceObserver>) override {}
    StreamInfo getStreamInfo() override { return {}; }
    void updateExperience(ExperienceConfiguration) override {}
    void onDisconnect() override {}
    void initialize(const Sources&) override {}
    bool update(const ImageUpdate&) override
    {
        ++offered;
        if (m_throws)
            throw Utilities::Exception("pipeline broke");
        return m_takes;
    }
    void repeat() override {}
    ExperienceConfiguration currentExperience() const override { return {}; }

    std::atomic<std::size_t> offered{0};

private:
    bool m_takes;
    bool m_throws;
};

} // namespace

// One of two pipelines declines: both are offered every image, and the thread does not wait for
// the one that took it (it never finishes one here, so each wait would last its full 500 ms).
TEST(VideoSourceTest, OneOfTwoDecliningMakesTheThreadCaptureAtOnce)
{
    CountingSource source;
    auto declines = std::make_shared<ScriptedPipeline>(false);
    auto takes = std::make_shared<ScriptedPipeline>(true);
    source.attach("a", declines);
    source.attach("b", takes);
    source.setRunning(true);
    // Forty waits of 500 ms would take 20 s.
    EXPECT_TRUE(source.waitUntil([](const CountingSource& s) { return s.captures >= 40; }));
    source.setRunning(false);
    EXPECT_GE(takes->offered.load(), 39u);
    EXPECT_EQ(declines->offered.load(), takes->offered.load());
}

// A capture thread ended by an exception leaves the flag set: the source reads as running with no
// thread, setRunning(true) starts none, and setRunning(false) then true starts a new one.
TEST(VideoSourceTest, CaptureThreadEndingByAnExceptionLeavesTheFlagSet)
{
    CountingSource source;
    auto throwing = std::make_shared<ScriptedPipeline>(true, true);
    source.attach("throwing", throwing);
    Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
    source.setRunning(true);
    ASSERT_TRUE(source.waitUntil([](const CountingSource& s) { return s.threadEnds == 1; }));
    EXPECT_TRUE(log.anyLineHolds("pipeline broke"));
    EXPECT_TRUE(source.isRunning());
    source.setRunning(true);
    EXPECT_EQ(throwing->offered.load(), 1u);

    source.setRunning(false);
    source.setRunning(true);
    ASSERT_TRUE(source.waitUntil([](const CountingSource& s) { return s.threadEnds == 2; }));
    EXPECT_EQ(throwing->offered.load(), 2u);
    source.setRunning(false);
}
