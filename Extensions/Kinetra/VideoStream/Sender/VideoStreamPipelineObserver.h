#pragma once

#include "EncodePipelineObserverProxy.h"

#include "Extensions/Kinetra/Pipeline/VideoSourceObserver.h"
#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <Ice/AsyncResult.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

// The stream observer an encode pipeline dispatches to for one receiver: the stream's start and
// stop and every encoded chunk go to the receiver's observer as one-way calls; frames are held
// back until the receiver first asks for one.
//
// No call waits for the receiver's connection: the encoder dispatches every receiver's chunks
// under one process-wide lock, so a receiver whose connection has stopped taking data would
// otherwise stop every pipeline in the process. While more than kMaxUnwrittenFrames of the frames
// sent to this receiver are still waiting to be written to its connection, it misses whole frames
// (never part of one); once its connection has caught up, it misses partial frames until the
// whole frame it then asks for (at the next frame's full-update question, so a still screen
// brings it too). It stays ready for frames meanwhile, so a pipeline that waits for
// every receiver does not wait for this one.
//
// Threads: the encoder's workers (streamProduced), the pipeline's screen thread (start and stop,
// the full-update question and a frame's end), Ice server threads (markReady, and start when the
// observer is added to a running pipeline). One mutex guards the frame's sending state; it is
// held across the begin_ of a chunk, which never waits. Failures are reported, never thrown to
// the encoder.
class VideoStreamPipelineObserver : public Pipeline::VideoSourceObserver {
public:
    static constexpr std::size_t kMaxUnwrittenFrames = 2;

    // Throws "VideoStreamPipelineObserver needs a valid connection" and "... needs a valid proxy".
    VideoStreamPipelineObserver(ConnectionHolder holder, const std::string& sourceId, const std::string& pipelineName,
                                std::shared_ptr<EncodePipelineObserverProxy> proxy);

    void onStreamStarted(const StreamInfo& info) override;
    void onStreamStopped(int code, const std::string& text) override;
    std::string getId() override { return m_id; }
    bool requiresFullUpdate() override;
    void streamProduced(const Pipeline::EncodedData& chunk) override;
    void updateFinished(const std::vector<Pipeline::EncodedData>& chunks) override;
    bool isReadyForNextFrame() override { return m_ready.load(); }
    // The receiver asked for a frame (a whole one when full).
    virtual void markReady(bool full);

    // Frames this receiver missed because its connection had not caught up.
    std::uint64_t missedFrames() const;

private:
    // Fewer than kMaxUnwrittenFrames frames wait for the connection; the caller holds the send mutex.
    bool connectionCaughtUp();
    // Whether the frame now starting goes to the receiver; the caller holds the send mutex.
    bool sendsNextFrame();
    // Ends the frame in progress, if any; the caller holds the send mutex.
    void closeFrame();

    ConnectionHolder m_holder;
    std::shared_ptr<EncodePipelineObserverProxy> m_proxy;
    std::atomic<bool> m_ready{false};
    std::string m_id;

    mutable std::mutex m_sendMutex;
    // The last chunk of each frame sent whole and not yet known to be written, oldest first.
    std::deque<Ice::AsyncResultPtr> m_unwrittenFrames;
    Ice::AsyncResultPtr m_lastChunk;
    bool m_frameOpen = false;
    bool m_skippingFrame = false;
    // The receiver's picture lacks a missed frame: only a whole frame may follow.
    bool m_needsWholeFrame = false;
    bool m_wholeFrameAsked = false;
    // The pipeline said the frame it is about to encode is a whole one.
    bool m_wholeFrameComing = false;
    std::uint64_t m_missedFrames = 0;
};
