#pragma once

#include "Extensions/Kinetra/VideoComponents/ImageProcessor.h"

#include "video/Frames/MemoryBlockmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The "Differ" processor that keeps one CRC-32C per 16 x 16 block instead of a picture copy: the
// frame passes through unchanged and only its change tracker is rewritten to the blocks whose
// checksum differs from the previous frame's. Edge blocks are checksummed over their real extent;
// rows step by the frame's own pitch. The first frame compares against zeros.
class SoftwareRedundilator : public ImageProcessor {
public:
    static const std::string s_statisticsName;
    static const std::string s_processDataTrackerName;

    // Throws "SoftwareCRCDifferencer currently only supports block maps of 16" for another block
    // size.
    SoftwareRedundilator(ImageProcessorConfig config, IPSourceInfo source);

    // The source's description and device: the output is the input.
    FrameInfo getFrameInfo() const override;
    IHardwareDevicePtr getHardwareDevice() const override;
    // Returns a copy of the input checkout. Throws "SoftwareRedundilator::computeDifferences -
    // Frame of W x H exceeds the configured source of W x H" for a frame larger than the source
    // the checksum table was sized for.
    VideoPoolCheckout run(VideoPoolCheckout input, unsigned long long frameId, UpdateMode mode) override;
    std::string name() const override;
    using ImageProcessor::updateConfiguration;

    const std::vector<std::uint32_t>& checksums() const { return m_checksums; }

protected:
    void updateConfiguration() override;
    bool perform(const IVideoFramePtr& input, const IVideoFramePtr& output, UpdateMode mode) override;

private:
    void computeDifferences(const IVideoFramePtr& frame);
    void evalBlockmap(const IVideoFramePtr& frame);

    std::vector<std::uint32_t> m_checksums;
    std::unique_ptr<MemoryBlockmap> m_blockmap;
    std::unique_ptr<Utilities::ExecutionDataTrackerHelper> m_trackers;
};
