#pragma once

#include "EncodeTask.h"
#include "IEncodePipeline.h"
#include "SingleSourcePipelineConfiguration.h"

#include "utilities/EnumParser.h"
#include "utilities/Statistics/DataTrackerHelper.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class IScreenCapturer;
class IScreenEncoder;
class ImageProcessorStack;
class PerformanceLogger;

namespace Pipeline {

CXX_ENUM_CLASS(PipelineStats, int, WaitForRequests, WaitForWindow, WaitForUpdate, FrameProcessing, Process, Encode,
               SendFinal, Experience, Repeat)

// The encode pipeline of one capture source and one codec. Its screen thread waits until the
// pacing controller says the observers want a frame, takes the pending image, runs it through the
// image-processor stack of the capturer that produced it and encodes it; the encoder's workers
// hand every chunk to the observers as soon as it is ready (dispatch); the frame is then reported
// complete and given to the experience controller.
//
// Threads: the screen thread (loop, processors, encoder call, experience controller and the
// observers' start, sent and stop calls); the encoder's workers (dispatch, onStreamProduced);
// the source's capture thread (update, repeat); the protocol threads (the rest). The task mutex
// and the observer mutex are never held together; observers are called without either, except
// addDispatcher's onStreamStarted.
class SingleVideoCodecEncodePipeline : public IEncodePipeline {
public:
    using Stats = PipelineStats;

    // Throws "SingleVideoCodecEncodePipeline::SingleVideoCodecEncodePipeline - Configuration is
    // invalid" (not one codec), "... - Invalid stats supplied" and
    // "SingleVideoCodecEncodePipeline::initializeComponents - Invalid encoder supplied".
    explicit SingleVideoCodecEncodePipeline(SingleSourcePipelineConfiguration configuration);
    ~SingleVideoCodecEncodePipeline() override;

    // The encoder, experience and pacing controllers for the configuration and the capturer.
    // Throws "Invalid number of codecs supplied, unable to create source objects" unless the
    // configuration holds one codec; the component builder's failures pass on.
    static SingleSourcePipelineConfiguration buildSingleSource(StreamConfiguration configuration,
                                                               std::shared_ptr<IScreenCapturer> capturer);

    void start() override;
    void stop() override;
    void addDispatcher(std::weak_ptr<VideoSourceObserver> observer) override;
    StreamInfo getStreamInfo() override;
    void updateExperience(ExperienceConfiguration experience) override;
    void onDisconnect() override;
    // Stops, binds the capturers (primary first, backup last) and starts again. A failure is
    // logged, told to the observers (onStreamStopped with its reason) and leaves it stopped.
    void initialize(const Sources& capturers) override;
    bool update(const ImageUpdate& image) override;
    void repeat() override;
    ExperienceConfiguration currentExperience() const override;

    virtual void dispatch(const EncodedData& data);

    bool isRunning() const { return m_running; }
    std::shared_ptr<IScreenEncoder> encoder() const { return m_encoder; }
    std::shared_ptr<IExperienceController> experienceController() const { return m_experienceController; }

protected:
    virtual void internalScreenMain();
    virtual void produceScreenUpdate(ImageUpdate update, UpdateMode mode);
    virtual void notifyObservers(std::function<void(VideoSourceObserver*)> call);
    virtual std::vector<std::shared_ptr<VideoSourceObserver>> getActiveObservers();

private:
    bool validConfiguration() const;
    void initializeComponents(SingleSourcePipelineConfiguration& configuration);
    bool setTask(ImageUpdate update, bool force);
    EncodeTask waitForUpdate();
    void endTask(EncodeTask task);
    void clearPendingTask();
    VideoPoolCheckout runImageProcessors(const ImageUpdate& update, UpdateMode mode);
    std::vector<EncodedData> encodeFrame(const VideoPoolCheckout& output, UpdateMode mode) const;
    void finishFrame(const VideoPoolCheckout& output, const std::vector<EncodedData>& chunks,
                     std::uint64_t frameNumber);
    void bindCapturers(const Sources& capturers);
    Utilities::IDataTrackerPtr tracker(Stats stat) const;

    std::shared_ptr<std::thread> m_screenThread;
    std::atomic<bool> m_running{false};
    std::mutex m_taskMutex;
    std::condition_variable m_taskCondition;
    EncodeTask m_pendingTask;
    ImageUpdate m_lastUpdate;
    StreamConfiguration m_streamConfiguration;
    std::shared_ptr<Utilities::Statistics> m_statistics;
    std::shared_ptr<ISourceController> m_sourceController;
    std::vector<std::shared_ptr<ImageProcessorStack>> m_stacks;
    std::shared_ptr<IScreenEncoder> m_encoder;
    std::shared_ptr<IExperienceController> m_experienceController;
    std::mutex m_observerMutex;
    std::condition_variable m_observerCondition;
    std::vector<std::weak_ptr<VideoSourceObserver>> m_observers;
    Utilities::DataTrackerHelper m_trackers;
    SourceInfo m_sourceInfo;
    std::int64_t m_lastFrameId = -1;
    std::shared_ptr<PerformanceLogger> m_performanceLogger;
};

} // namespace Pipeline
