#pragma once

#include "Extensions/Kinetra/Pipeline/VideoSourceObserver.h"
#include "utilities/Rendering/ICompositor.h"

#include <cstdint>
#include <memory>
#include <vector>

class MediaStreamManagerObserver;

// One MediaStream receiver's observer of one source's encode pipeline: every encoded frame is
// copied (with the 32-byte slice trailer when the desktop is sliced) and handed to the manager
// observer, which sends it. A frame the receiver had no room for marks this observer as needing
// a full frame, so the next frame the pipeline encodes is whole.
//
// Called on the pipeline's threads (frames, start and stop) and on Ice dispatch threads (full
// update requests). The manager observer owns it; a pipeline holds it weakly.
class MediaStreamPipelineObserver : public Pipeline::VideoSourceObserver {
public:
    static constexpr std::size_t kTrailerSize = 32;

    MediaStreamPipelineObserver(std::weak_ptr<MediaStreamManagerObserver> manager, bool sliced, SourceInfo slice);

    void onStreamStarted(const StreamInfo& info) override;
    void onStreamStopped(int code, const std::string& text) override;
    std::string getId() override;
    void streamProduced(const Pipeline::EncodedData& chunk) override;
    // Always ready: the manager observer holds the frames back when the receiver falls behind.
    bool isReadyForNextFrame() override { return true; }
    void requestFullUpdate();

    // The frame data of one encoded frame as it goes on the wire: the bytes, then, when sliced,
    // the slice's rectangle, id, frame number and the slice count, little-endian.
    static std::vector<std::uint8_t> frameData(const Pipeline::EncodedData& chunk, bool sliced, const SourceInfo& slice,
                                               std::uint64_t frameNumber, std::uint64_t sliceCount);

    const SourceInfo& slice() const { return m_slice; }

private:
    std::weak_ptr<MediaStreamManagerObserver> m_manager;
    bool m_sliced;
    SourceInfo m_slice;
    std::uint64_t m_frameCount = 0;
};
