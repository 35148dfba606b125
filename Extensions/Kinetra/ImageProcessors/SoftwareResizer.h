#pragma once

#include "Extensions/Kinetra/VideoComponents/ImageProcessor.h"

#include <memory>
#include <string>

// The "Resize" processor: scales every frame in full, bilinearly, to the size the configured
// stream resolution and aspect ratio call for (the source's own ratio for SA_Source), into an
// output frame of its own on the source's device. A rotated source gets the turned size, since
// the rotator after it turns the picture upright.
class SoftwareResizer : public ImageProcessor {
public:
    static const std::string s_statisticsName;
    static const std::string s_processDataTrackerName;

    // Throws "Invalid resolution supplied" for SR_Custom, "Invalid resolution ratio supplied" for a
    // ratio that gives no size, and "Resource is not valid" for a source without a device.
    SoftwareResizer(ImageProcessorConfig config, IPSourceInfo source);

    std::string name() const override;
    using ImageProcessor::updateConfiguration;
    Utilities::Geometry::SizeT<unsigned int> outputSize() const { return m_outputSize; }

protected:
    void updateConfiguration() override;
    bool perform(const IVideoFramePtr& input, const IVideoFramePtr& output, UpdateMode mode) override;

private:
    void calculateOutputSize();
    void createOutputFrame();
    void scaleFrame(const IVideoFramePtr& input, const IVideoFramePtr& output) const;

    Utilities::Geometry::SizeT<unsigned int> m_outputSize;
    std::unique_ptr<Utilities::ExecutionDataTrackerHelper> m_trackers;
};
