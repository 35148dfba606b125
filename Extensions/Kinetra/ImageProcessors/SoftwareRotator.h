#pragma once

#include "Extensions/Kinetra/VideoComponents/ImageProcessor.h"

#include <memory>
#include <string>

// The "Rotate" processor: turns each frame upright by its orientation (a Rotated90 frame a quarter
// turn clockwise, Rotated180 a half turn, Rotated270 a quarter turn counter-clockwise) into an
// output frame of its own, of the turned size and orientation Default, on the source's device. An
// upright frame has its changes copied across.
class SoftwareRotator : public ImageProcessor {
public:
    static const std::string s_statisticsName;
    static const std::string s_processDataTrackerName;

    // Throws "Resource is not valid" for a source without a device.
    SoftwareRotator(ImageProcessorConfig config, IPSourceInfo source);

    std::string name() const override;
    using ImageProcessor::updateConfiguration;

protected:
    void updateConfiguration() override;
    // Throws "SoftwareRotator::perform - Invalid input frame" for an empty input and "... - Input
    // frame of W x H does not fit the output frame of W x H" when the turned input is not the
    // output's size.
    bool perform(const IVideoFramePtr& input, const IVideoFramePtr& output, UpdateMode mode) override;

private:
    void createOutputPool();
    void rotate90(const IVideoFramePtr& input, const IVideoFramePtr& output) const;
    void rotate180(const IVideoFramePtr& input, const IVideoFramePtr& output) const;
    void rotate270(const IVideoFramePtr& input, const IVideoFramePtr& output) const;

    std::unique_ptr<Utilities::ExecutionDataTrackerHelper> m_trackers;
};
