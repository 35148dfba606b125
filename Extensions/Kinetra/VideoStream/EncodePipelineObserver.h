#pragma once

#include "DomainPipelineConfiguration.h"
#include "EncodePipelineProxy.h"
#include "Extensions/Kinetra/H264/H264PictureBudget.h"
#include "IEncodePipelineObserver.h"
#include "VideoFeatureSupport.h"

#include "Extensions/Kinetra/DecodePipeline/IVideoSink.h"
#include "Extensions/Kinetra/Pipeline/VideoPipelineBuilder.h"
#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

class ICompositor;

// The receiver's end of one of the sender's encode pipelines: builds the decode pipeline when the
// sender starts the stream and hands it every encoded unit, with the sender's codec id mapped to
// the local registry's. Its "ExperienceControl" feature is the decode pipeline's feedback
// controller, which asks the sender for every next frame.
//
// Every decoder it makes is charged to the connection's budget until it is gone: a sink replaced by
// a new stream's, or left when the observer goes, keeps its charge (H264PictureBudget::retire)
// until the last holder lets go of it, and its units are held to the connection's unit account.
// Each decoder's pictures are also held to the budget as it allocates them (H264DecoderAccount).
// A decoder the budget refuses (at a stream's start, the first of its units refused, or the first
// picture it allocates past the budget) is reported to the connection for the person
// (IConnection::reportRefusedDisplay) beside its log line. A restarted decoder takes over its
// charge under the lock that publishes its sink.
//
// Threads: the sender's notices arrive on Ice server threads. Stream starts and stops are handled
// one at a time; the sink and the codec table are swapped together under a short lock that the
// per-unit path also takes, so a unit is never handed to a sink with another stream's table.
class EncodePipelineObserver : public VideoFeatureSupport<IEncodePipelineObserver, EncodePipelineProxyPtr> {
public:
    // builder may be empty (the component framework's builder is used then). budget is the
    // connection's; empty, the pipeline is held to one of its own. Throws for an empty pipeline
    // proxy and what the sender's getInterfaces throws.
    EncodePipelineObserver(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                           std::pair<std::string, DomainPipelineConfiguration> pipeline,
                           std::shared_ptr<IVideoPipelineBuilder> builder,
                           std::shared_ptr<H264PictureBudget> budget = nullptr);
    ~EncodePipelineObserver() override;

    // "EncodePipelineObserver/<source>/<pipeline>".
    std::string getId(const std::string& sourceName) const;

    // Never throws: a stream that cannot be decoded (several codecs, a codec the local registry
    // does not know, a size past the connection's budget, a builder or sink failure) is logged and reported as "Failed
    // to create decode pipeline", and the previous sink stays.
    void onStreamStarted(const VideoStream::StreamInfo& info) override;
    void onStreamStopped(int code, const std::string& reason) override;
    // Dropped without a sink, when the codec id is not one of the stream's codecs, and, in an
    // H.264 stream, when a sequence parameter set it carries cannot be read or declares a picture
    // past the connection's budget.
    void onStreamUpdated(DecoderData data) override;
    // Asks the sender for the first frames; failures reach the caller.
    virtual void startUpdates();

    // Units dropped because their codec id is not one of the stream's, since construction.
    std::uint64_t unknownCodecUnits() const;
    // Units dropped for the pictures their parameter sets declare, since construction.
    std::uint64_t refusedPictureUnits() const;

protected:
    // Called on the stream start's thread as soon as the lock that publishes a new stream's sink
    // is let go: from here on a unit on another thread may reach the new decoder, whose charge
    // must be its own by then. Nothing here; a test runs such a unit in it.
    virtual void sinkPublished() {}

private:
    using CodecTable = std::unordered_map<std::int64_t, std::uint64_t>;
    struct RetiredCharge;

    // The sink as the observer holds it: once it is retired, its charge goes with its last holder.
    static std::shared_ptr<IVideoSink> holding(std::shared_ptr<IVideoSink> sink,
                                               const std::shared_ptr<RetiredCharge>& charge);
    // The sink with charge is being replaced or left: its decoder's charge stays until it is gone.
    void retire(const std::shared_ptr<RetiredCharge>& charge);

    std::string sourceName() const;
    H264PictureBudget::Owner budgetOwner() const;
    // Charges the H.264 unit's parameter sets; false (logged) when the unit must be dropped.
    bool chargeParameterSets(const DecoderData& data, const std::string& source);
    // A failure that is the budget's refusal of the source's decoder reaches the person through
    // the connection; any other failure is the log's alone.
    void reportRefusedDisplay(const std::exception& failure, const std::string& source) const;

    IConnection* m_connection;
    std::string m_ownerId;
    std::shared_ptr<ICompositor> m_compositor;
    std::string m_name;
    std::shared_ptr<IVideoPipelineBuilder> m_builder;
    std::shared_ptr<H264PictureBudget> m_budget;

    // Serialises stream starts and stops.
    std::mutex m_noticeMutex;
    // Guards what follows.
    mutable std::mutex m_mutex;
    VideoStream::StreamInfo m_info;
    std::shared_ptr<IVideoSink> m_sink;
    // The charge m_sink's decoder keeps once retired; set with m_sink.
    std::shared_ptr<RetiredCharge> m_sinkCharge;
    CodecTable m_codecIds;
    std::uint64_t m_unknownCodecUnits = 0;
    // Whether the stream's units are H.264, whose parameter sets declare the decoder's pictures.
    bool m_scanParameterSets = false;
    std::uint64_t m_refusedPictureUnits = 0;
};
