#pragma once

#include "IVideoSink.h"

#include "Extensions/Kinetra/VideoComponents/ComponentConfigs.h"
#include "Extensions/Kinetra/VideoComponents/DecodeQueue.h"
#include "Extensions/Kinetra/VideoComponents/IScreenDecoder.h"
#include "utilities/CheckedMutex.h"
#include "utilities/Statistics/DataTrackerHelper.h"
#include "utilities/ThreadChecker.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class Converter;

namespace Utilities {
class DataAccumulatorTracker;
class DataTracker;
class ExecutionDataTracker;
class ValueTracker;
} // namespace Utilities

// How much the decode queue may hold. A backlog beyond either limit is dropped as a whole (its
// units are stale) and a full frame is asked for, so memory stays bounded while the picture
// recovers.
struct SinkQueueLimits {
    std::size_t maxUnits = 600;
    std::size_t maxBytes = std::size_t(512) << 20;
};

// The decode sink of one source: queues the units the protocol client receives, decodes them one
// at a time on its own thread, converts when the compositor cannot take the decoder's frames,
// hands each frame to the compositor and reports its time to the feedback controller.
//
// Threads: onDataReceived/addWork on any thread (a short lock, never waits for decoding); one
// decode thread makes every call into the decoder, converter, compositor and feedback controller;
// start, stop and the destructor on the owner's thread. Statistics under "Pipeline:<id>:Decode".
class SingleVideoCodecSink : public IVideoSink {
public:
    static const std::string s_decoderTrackerName;

    // The decoder is the builder's best one for config. Throws "SingleVideoCodecSink::
    // SingleVideoCodecSink - Invalid compositor supplied" (then "... feedback controller ...",
    // "... statistics controller ...") and the builder's "No supported decoders".
    SingleVideoCodecSink(const DecoderConfig& config, SinkInterfaces interfaces, SinkQueueLimits limits = {});
    // A null decoder throws "Resource is not valid".
    SingleVideoCodecSink(std::shared_ptr<IScreenDecoder> decoder, SinkInterfaces interfaces,
                         SinkQueueLimits limits = {});
    ~SingleVideoCodecSink() override;
    SingleVideoCodecSink(const SingleVideoCodecSink&) = delete;
    SingleVideoCodecSink& operator=(const SingleVideoCodecSink&) = delete;

    void onDataReceived(DecoderData unit) override;
    void addWork(DecoderData unit);
    void onQualityChanged(const QualityData&) override {}
    SourceInfo getSourceImageInfo() const override;
    // Stops a running decode thread first; queued units are decoded after a start.
    void start() override;
    // Waits for the decode thread to finish its unit; the queue is kept.
    void stop() override;

    bool hasConverter() const { return m_converter != nullptr; }
    // Units dropped because the queue was full, since construction.
    std::uint64_t droppedUnits() const;
    std::shared_ptr<Utilities::Statistics> statisticsNode() const { return m_trackers.statsNode(); }

private:
    struct Work {
        DecoderData unit;
        DecodeMode mode = DecodeMode::Normal;
    };

    void checkInterfaces() const;
    void setupPipeline();
    void createDataTracker();
    void getNextWork(Work& work);
    void internalMain();
    void decodeOne(Work& work, Utilities::MillisecondTimer& frameTimer);
    void finishFrame(const VideoPoolCheckout& frame, const Utilities::MillisecondTimer& frameTimer);
    void stopThread();
    void requestFullScreen();
    void requeue(DecoderData& unit);
    // Empties the queue and asks for a full frame; with m_queueMutex held.
    void dropBacklogLocked(std::size_t incomingBytes);

    std::atomic<bool> m_running{false};
    std::shared_ptr<std::thread> m_thread;
    // The decode thread of the current start: bound as it begins, checked by the decode steps.
    Utilities::ThreadChecker m_decodeThread;
    DecodeQueue m_queue;
    std::condition_variable_any m_queueCondition;
    mutable Utilities::CheckedMutex m_queueMutex;
    SourceInfo m_source;
    std::shared_ptr<IScreenDecoder> m_decoder;
    SinkInterfaces m_interfaces;
    std::shared_ptr<Converter> m_converter;
    SinkQueueLimits m_limits;
    std::size_t m_queuedBytes = 0;
    std::uint64_t m_droppedUnits = 0;
    bool m_fullFrameNeeded = false;

    Utilities::DataTrackerHelper m_trackers;
    std::shared_ptr<Utilities::DataAccumulatorTracker> m_receivedData;
    std::shared_ptr<Utilities::ExecutionDataTracker> m_decodeTracker;
    std::shared_ptr<Utilities::ExecutionDataTracker> m_convertTracker;
    std::shared_ptr<Utilities::ExecutionDataTracker> m_compositeTracker;
    std::shared_ptr<Utilities::ExecutionDataTracker> m_experienceTracker;
    std::shared_ptr<Utilities::ValueTracker> m_updatesTracker;
    std::shared_ptr<Utilities::DataTracker> m_frameTimeTracker;
    std::shared_ptr<Utilities::ValueTracker> m_queueLengthTracker;
    std::shared_ptr<Utilities::DataAccumulatorTracker> m_droppedTracker;
};
