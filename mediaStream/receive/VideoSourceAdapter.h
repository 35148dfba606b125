#pragma once

#include "mediaStream/Morvel/TaskSource.h"
#include "mediaStream/receive/H264FramePool.h"
#include "mediaStream/receive/H264FrameQueue.h"
#include "mediaStream/receive/IMorvelVideoSourceObserver.h"

#include <atomic>
#include <memory>

namespace MediaStream {

struct RateObserverParams;

// The source task of an unsliced receive graph: queues the units the video source brings (30 at
// most) and pushes them as "Video" medias on "out"/"video"; once the queue holds 100 ms or more
// at the capture rate it skips ahead to the next key frame. Units that come while the graph is
// not running are dropped.
class VideoSourceAdapter : public Morvel::TaskSource, public IMorvelVideoSourceObserver {
public:
    // The record's controller receives the queue; it must be given.
    explicit VideoSourceAdapter(RateObserverParams* params);
    ~VideoSourceAdapter() override;

    void commence() override;
    void conclude() override;
    bool process(const std::string& group, const std::vector<Morvel::Media*>& medias, Morvel::Output& output) override;
    bool produce(Morvel::Output& output) override;
    void notifyOfRemoval() override;
    void notifyCaptureRate(int rate) override;
    void onHandleMedia(const std::vector<unsigned char>& unit) override;
    static void setVerbose(bool verbose) { s_verbose = verbose; }

    const std::shared_ptr<H264FrameQueue>& queue() const { return m_queue; }
    int captureRate() const { return m_captureRate; }

private:
    void reset();

    static inline std::atomic<bool> s_verbose{false};
    std::shared_ptr<H264FrameQueue> m_queue;
    H264FramePool m_pool;
    std::atomic<std::uint32_t> m_processed{0};
    std::atomic<int> m_captureRate{30};
    std::atomic<bool> m_reportNotRunning{true};
};

} // namespace MediaStream
