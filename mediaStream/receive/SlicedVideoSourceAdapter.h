#pragma once

#include "mediaStream/Crell/Mutex.h"
#include "mediaStream/Morvel/TaskSource.h"
#include "mediaStream/receive/FrameSlice.h"
#include "mediaStream/receive/H264FramePool.h"
#include "mediaStream/receive/H264FrameQueue.h"
#include "mediaStream/receive/IFrameGeometryObserver.h"
#include "mediaStream/receive/IMorvelVideoSourceObserver.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace MediaStream {

struct RateObserverParams;

// The source task of a sliced receive graph: every unit ends in the 32-byte slice trailer; slice i
// is queued on queue i and pushed, without its trailer, on "out"/"video<i>". It keeps which
// slices of the current frame have come and the slice geometry, and tells its geometry observers
// (the reassembler) once frame 0 is complete. A unit shorter than the trailer plus one byte, or
// naming a slice outside 0 .. N-1, is dropped with an error line before anything of it is used.
class SlicedVideoSourceAdapter : public Morvel::TaskSource, public IMorvelVideoSourceObserver {
public:
    // Slice counts are 1 to kMaxSlices (the received mask holds one bit a slice and a full one
    // must be told from an empty one); others are refused with a text.
    static constexpr std::uint32_t kMaxSlices = 31;

    explicit SlicedVideoSourceAdapter(RateObserverParams* params);
    ~SlicedVideoSourceAdapter() override;

    void commence() override;
    void conclude() override;
    bool process(const std::string& group, const std::vector<Morvel::Media*>& medias, Morvel::Output& output) override;
    bool produce(Morvel::Output& output) override;
    void notifyOfRemoval() override;
    void notifyCaptureRate(int rate) override;
    void onHandleMedia(const std::vector<unsigned char>& unit) override;
    void registerObserver(IFrameGeometryObserver* observer);
    static void setVerbose(bool verbose) { s_verbose = verbose; }

    const std::vector<std::shared_ptr<H264FrameQueue>>& queues() const { return m_queues; }
    std::uint32_t currentFrame() const { return m_currentFrame; }
    std::uint32_t completedTally() const { return m_tally; }
    std::uint32_t receivedMask() const { return m_mask; }

private:
    void reset();
    void updateSlicesReceived(const FrameSlice& slice);

    static inline std::atomic<bool> s_verbose{false};
    std::atomic<std::uint32_t> m_processed{0};
    std::uint32_t m_slices;
    std::uint32_t m_tally = 0;
    std::uint32_t m_mask = 0;
    std::uint32_t m_currentFrame = 0;
    std::shared_ptr<Crell::Mutex> m_geometryLock;
    std::vector<std::shared_ptr<H264FrameQueue>> m_queues;
    std::atomic<int> m_captureRate{30};
    std::vector<IFrameGeometryObserver*> m_observers;
    std::shared_ptr<SlicedFrameGeometry> m_geometry;
    std::vector<std::string> m_pinNames;
    std::atomic<bool> m_reportNotRunning{true};
    H264FramePool m_pool;
};

} // namespace MediaStream
