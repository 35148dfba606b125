#pragma once

#include "IVideoSink.h"

#include "Extensions/Kinetra/VideoComponents/ComponentConfigs.h"
#include "Extensions/Kinetra/VideoComponents/IScreenDecoder.h"
#include "utilities/CheckedMutex.h"
#include "utilities/Statistics/DataTrackerHelper.h"
#include "utilities/ThreadChecker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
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

// How much the decode queue may hold. A backlog beyond either limit, or one whose next unit does not
// fit in the connection's UnitBytesBudget beside the units its other pipelines hold, is dropped as a
// whole (its units are stale) and a full frame is asked for, so memory stays bounded while the
// picture recovers; a unit that still does not fit is dropped too.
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

    // The decoder is the builder's best one for config, given the connection's unit account
    // (interfaces.unitBytes, or config's when that is empty, or the sink's own) and its picture
    // account (interfaces.pictures, else config's). Throws "SingleVideoCodecSink::
    // SingleVideoCodecSink - Invalid compositor supplied" (then "... feedback controller ...",
    // "... statistics controller ...") and the builder's "No supported decoders".
    SingleVideoCodecSink(const DecoderConfig& config, SinkInterfaces interfaces, SinkQueueLimits limits = {});
    // A null decoder throws "Resource is not valid". The queue's units are held to
    // interfaces.unitBytes, else to the decoder's config's, else to an account of the sink's own.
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
    // Units dropped because the queue was full or the connection's units held their bytes, since
    // construction.
    std::uint64_t droppedUnits() const;
    const std::shared_ptr<UnitBytesBudget>& unitBytes() const { return m_unitBytes; }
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
    // Drops a unit the connection's account cannot hold and asks for a full frame; with
    // m_queueMutex held.
    void refuseUnitLocked(std::size_t bytes);
    // Gives back the bytes of the units the queue examiner erased; with m_queueMutex held.
    void recountQueueLocked();

    std::atomic<bool> m_running{false};
    std::shared_ptr<std::thread> m_thread;
    // The decode thread of the current start: bound as it begins, checked by the decode steps.
    Utilities::ThreadChecker m_decodeThread;
    std::deque<DecoderData> m_queue;
    std::condition_variable_any m_queueCondition;
    mutable Utilities::CheckedMutex m_queueMutex;
    SourceInfo m_source;
    std::shared_ptr<IScreenDecoder> m_decoder;
    SinkInterfaces m_interfaces;
    std::shared_ptr<Converter> m_converter;
    SinkQueueLimits m_limits;
    std::shared_ptr<UnitBytesBudget> m_unitBytes;
    // The bytes of the queued units, all held in m_unitBytes.
    std::size_t m_queuedBytes = 0;
    // Units refused for the connection's account since the last WARN, and when that was written.
    std::uint64_t m_refusedSinceLog = 0;
    std::chrono::steady_clock::time_point m_refusedLogged;
    bool m_refusedEverLogged = false;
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
