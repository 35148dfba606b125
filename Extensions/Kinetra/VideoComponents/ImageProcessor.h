#pragma once

#include "ComponentConfigs.h"
#include "ComponentOptions.h"
#include "UpdateMode.h"

#include "utilities/Statistics/ExecutionDataTrackerHelper.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/VideoPoolCheckout.h"

#include <memory>
#include <string>
#include <vector>

// One step of the chain a captured frame runs through before it is encoded (resize, rotate,
// difference). The chain calls run with each frame; a processor writes its result into a frame of
// its own (setOutputFrame) and hands that on, or passes its input on and overrides run and the
// output accessors.
//
// Frame ids: run stores the id it is given; when perform succeeds the id becomes the last
// completed one, so a failed or skipped frame shows up as a gap (missedFrames) on the next call.
//
// Used by the one thread of its pipeline's chain; no lock. Failures throw Utilities::Exception.
class ImageProcessor {
public:
    virtual ~ImageProcessor();

    // The output frame's description and device; throw "Output frame not created by implementer: "
    // and name() while there is no output frame.
    virtual FrameInfo getFrameInfo() const;
    virtual IHardwareDevicePtr getHardwareDevice() const;
    // Returns a checkout of the output frame (no pool behind it), whatever perform answered.
    virtual VideoPoolCheckout run(VideoPoolCheckout input, unsigned long long frameId, UpdateMode mode);
    virtual std::string name() const = 0;
    virtual const ImageProcessorConfig& getConfig() const;
    // Takes the new source, rebuilds the processor for it and describes the output.
    virtual IPSourceInfo updateConfiguration(IPSourceInfo source);
    // getFrameInfo and getHardwareDevice, called virtually.
    virtual IPSourceInfo getOutputInfo() const;
    virtual IPSourceInfo getSourceInfo() const;

    // The formats every built-in processor reads and writes: 8-bit BGRA or RGBA on any device.
    static std::vector<MediaOptions> packedPixelFormats();

protected:
    ImageProcessor(ImageProcessorConfig config, IPSourceInfo source);

    // Rebuilds output frame and working state for the current source; nothing here.
    virtual void updateConfiguration();
    // output is the processor's own output frame (empty when it has none).
    virtual bool perform(const IVideoFramePtr& input, const IVideoFramePtr& output, UpdateMode mode) = 0;

    void setCurrentFrameId(unsigned long long id) { m_currentFrameId = id; }
    void updateLastFrameId() { m_lastFrameId = m_currentFrameId; }
    void setOutputFrame(IVideoFramePtr frame) { m_outputFrame = std::move(frame); }
    const IVideoFramePtr& outputFrame() const { return m_outputFrame; }
    // The "ImageProcessors" node; a processor's own trackers go beneath it.
    Utilities::StatisticsPtr stats() const;
    // More than one frame id since the last completed frame (an id below the last counts too).
    bool missedFrames() const { return m_currentFrameId - m_lastFrameId > 1; }

    // The processor's own statistics under stats(): a node of the name with the one execution
    // tracker "ProcessFrame" (index 0).
    std::unique_ptr<Utilities::ExecutionDataTrackerHelper> makeProcessFrameTrackers(const std::string& name) const;
    // A change tracker for a frame of that size at the configured block size.
    IChangeTrackerPtr makeChangeTracker(unsigned int width, unsigned int height) const;
    // Gives the frame a wholly dirty tracker when it has none or only the null tracker, which
    // records nothing.
    void ensureChangeTracker(IVideoFrame& frame) const;
    // No tracker counts as changed: nothing says otherwise.
    static bool frameHasChanges(const IVideoFrame& frame);
    // Throws "<where> - Frame is not 8-bit BGRA or RGBA" for any other frame: the pixel walks
    // read four bytes a pixel.
    static void requirePackedPixels(const IVideoFrame& frame, const char* where);

private:
    ImageProcessorConfig m_config;
    IPSourceInfo m_source;
    IVideoFramePtr m_outputFrame;
    Utilities::ExecutionDataTrackerHelper m_statistics;
    unsigned long long m_lastFrameId = 0;
    unsigned long long m_currentFrameId = 0;
};
