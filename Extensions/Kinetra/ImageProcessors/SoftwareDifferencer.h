#pragma once

#include "Extensions/Kinetra/VideoComponents/ImageProcessor.h"

#include "video/Frames/MemoryBlockmap.h"

class RegionChangeTracker;

#include <memory>
#include <string>

// The "Differ" processor that keeps a copy of the last picture in system memory: each frame with
// changes is compared with it block by block (16 x 16), the copy is brought up to date in place
// and its change tracker is set to the blocks that changed, so the encoder after it codes only
// those. The first comparison after construction or a reconfiguration (which makes a new copy)
// covers and reports the whole frame, whatever the input's tracker says. Rows step by each frame's
// own pitch, so padded frames compare correctly; the compared area is the whole of the smaller of
// the two frames (the input's tracker only decides whether a frame is compared at all).
class SoftwareDifferencer : public ImageProcessor {
public:
    static const std::string s_statisticsName;
    static const std::string s_processDataTrackerName;

    // Throws "Software Difference currently only supports block maps of 16" for another block
    // size.
    SoftwareDifferencer(ImageProcessorConfig config, IPSourceInfo source);

    std::string name() const override;
    using ImageProcessor::updateConfiguration;

    // Marks the blocks in which the two frames differ, without copying; the same compared area.
    void compareImages(const IVideoFramePtr& input, const IVideoFramePtr& output) const;
    // The comparison of compareUpdateImages restricted to the tracker's changed rectangles: what
    // differs there is copied into output and flags its block; nothing outside is read. The
    // rectangles are taken under the region lock and compared after it is released, clipped to
    // the compared area; a broken region (memory ran short) compares the whole area.
    void compareRegions(const IVideoFramePtr& input, const IVideoFramePtr& output,
                        const std::shared_ptr<RegionChangeTracker>& tracker);
    const std::shared_ptr<MemoryBlockmap>& blockmap() const { return m_blockmap; }

protected:
    void updateConfiguration() override;
    // Mode 0 compares nothing and answers whether the input is unchanged with no frame missed;
    // other modes compare a changed input (or any input after a missed frame), and mode 2 reports
    // the whole frame even when nothing changed.
    bool perform(const IVideoFramePtr& input, const IVideoFramePtr& output, UpdateMode mode) override;

private:
    void createOutputFrame();
    void compareUpdateImages(const IVideoFramePtr& input, const IVideoFramePtr& output);
    void evalBlockmap(const IVideoFramePtr& output);

    std::shared_ptr<MemoryBlockmap> m_blockmap;
    bool m_firstEvaluation = true;
    std::unique_ptr<Utilities::ExecutionDataTrackerHelper> m_trackers;
};
