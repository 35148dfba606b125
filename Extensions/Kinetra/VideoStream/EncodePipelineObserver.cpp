#include "EncodePipelineObserver.h"

#include "ExperienceControl.h"
#include "TraceLog.h"
#include "VideoStreamTranslations.h"

#include "Extensions/Kinetra/H264/H264BudgetRefusal.h"
#include "Extensions/Kinetra/H264/H264DeclaredPicture.h"
#include "Extensions/Kinetra/H264/H264DecoderAccount.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "receiver/connection/contract/DisplayRefusal.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <atomic>
#include <limits>
#include <utility>

namespace {

const char kExperienceControl[] = "ExperienceControl";
const char kH264[] = "H264";

// One side of the source's rectangle as the sender declares it, in 64 bits so that no edges wrap
// it. Throws Utilities::Exception naming what and the side when it is empty or negative: the
// decoder's frames are made at this size.
std::uint32_t declaredSide(const std::string& what, const char* side, std::int32_t from, std::int32_t to)
{
    const std::int64_t length = std::int64_t{to} - from;
    if (length < 1)
        throw Utilities::Exception(what + " declares a " + side + " of " + std::to_string(length) + " (from " +
                                   std::to_string(from) + " to " + std::to_string(to) + "), below the least of 1");
    return static_cast<std::uint32_t>(length);
}

// What the decoder is made for: the source's rectangle as the sender declares it, at the least
// cost a stream of that size has until its parameter sets say more.
H264DeclaredPicture declaredPicture(const StreamInfo& stream, const std::string& what)
{
    const auto& rect = stream.source.rect;
    return H264DeclaredPicture::ofSize(declaredSide(what, "width", rect.left, rect.right),
                                       declaredSide(what, "height", rect.top, rect.bottom));
}

std::string firstCodecName(const VideoStream::StreamInfo& info)
{
    return info.configuration.codecs.empty() ? std::string("no codec") : info.configuration.codecs.front().name;
}

} // namespace

// A retired decoder's ticket, released by whichever holder of its sink lets go last.
struct EncodePipelineObserver::RetiredCharge {
    std::shared_ptr<H264PictureBudget> budget;
    std::atomic<H264PictureBudget::Retired> ticket{0};

    void release() { budget->releaseRetired(ticket.exchange(0)); }
};

EncodePipelineObserver::EncodePipelineObserver(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor,
                                               std::pair<std::string, DomainPipelineConfiguration> pipeline,
                                               std::shared_ptr<IVideoPipelineBuilder> builder,
                                               std::shared_ptr<H264PictureBudget> budget)
    : VideoFeatureSupport(pipeline.second.pipeline), m_connection(holder.connection), m_ownerId(holder.uniqueId),
      m_compositor(std::move(compositor)), m_name(std::move(pipeline.first)), m_builder(std::move(builder)),
      m_budget(budget ? std::move(budget) : std::make_shared<H264PictureBudget>()),
      m_info(std::move(pipeline.second.info))
{
    m_codecIds.max_load_factor(1.0f);
    if (!m_builder) {
        m_builder = std::make_shared<VideoPipelineBuilder>();
    }
    installFeature<ExperienceControlProxy>(kExperienceControl, std::make_shared<ExperienceControl>(holder, proxy()));
    updateInterfaces();
}

EncodePipelineObserver::~EncodePipelineObserver()
{
    std::shared_ptr<RetiredCharge> charge;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        charge = m_sinkCharge;
    }
    // The sink may outlive the observer in a unit being handed to it; its pictures count until then.
    if (charge) {
        retire(charge);
    }
    m_budget->release(budgetOwner());
}

std::shared_ptr<IVideoSink> EncodePipelineObserver::holding(std::shared_ptr<IVideoSink> sink,
                                                            const std::shared_ptr<RetiredCharge>& charge)
{
    IVideoSink* const held = sink.get();
    return std::shared_ptr<IVideoSink>(held, [sink = std::move(sink), charge](IVideoSink*) mutable {
        sink.reset();
        charge->release();
    });
}

void EncodePipelineObserver::retire(const std::shared_ptr<RetiredCharge>& charge)
{
    charge->ticket = m_budget->retire(budgetOwner());
}

H264PictureBudget::Owner EncodePipelineObserver::budgetOwner() const
{
    return reinterpret_cast<H264PictureBudget::Owner>(this);
}

std::string EncodePipelineObserver::getId(const std::string& source) const
{
    return "EncodePipelineObserver/" + source + "/" + m_name;
}

std::string EncodePipelineObserver::sourceName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_info.source.name;
}

void EncodePipelineObserver::onStreamStarted(const VideoStream::StreamInfo& info)
{
    std::lock_guard<std::mutex> notices(m_noticeMutex);
    std::shared_ptr<IVideoSink> previous;
    bool reserved = false;
    try {
        VIDEOSTREAM_TRACE("Starting stream for: " << info.source.name << " [" << firstCodecName(info) << "]");
        const std::shared_ptr<ICompositor> compositor = m_compositor;
        const std::shared_ptr<IFeedbackController> feedback =
            std::dynamic_pointer_cast<ExperienceControl>(getFeature(kExperienceControl));

        const std::shared_ptr<Utilities::Statistics> statistics = m_connection ? m_connection->stats() : nullptr;

        CodecTable codecIds;
        codecIds.max_load_factor(1.0f);
        for (const auto& codec : info.configuration.codecs) {
            const std::uint64_t local =
                VideoComponents::createInfo()->getCodecId(VideoStreamTranslations::translate(codec));
            // A codec the registry lacks has no decoder to go to: its units would reach decoder 255,
            // which the decode queue reads as "no unit".
            if (local == std::numeric_limits<std::uint64_t>::max()) {
                throw Utilities::Exception("the stream's codec " + codec.name + " (id " + std::to_string(codec.id) +
                                           ") is not one this receiver can decode");
            }
            codecIds[codec.id] = local;
        }
        const StreamInfo stream = VideoStreamTranslations::translate(info);
        // The decoder is made for the declared size before a unit arrives. The old decoder keeps
        // running until the new one replaces it, and keeps it when the new one is not made: its
        // charge stays until then, and the larger of the two is held meanwhile.
        const std::string what = "the stream of " + info.source.name + " (" + m_name + ")";
        m_budget->reserve(budgetOwner(), declaredPicture(stream, what), what);
        reserved = true;
        // The decoder's pictures are held where it allocates them too, and a refusal there reaches
        // the person as the refusal of a unit's set does. It may come after the observer is gone.
        IConnection* const connection = m_connection;
        const std::string owner = m_ownerId, display = info.source.name + " (" + m_name + ")";
        auto pictures = std::make_shared<H264DecoderAccount>(
            m_budget, budgetOwner(), "the decoder of " + what,
            [connection, owner, display](const H264BudgetRefusal& refusal) {
                if (!connection)
                    return;
                connection->reportIssue(IssuerRecommendation(0), owner,
                                        std::string("picture refused: ") + refusal.what());
                connection->reportRefusedDisplay(displayRefusalOf(refusal, display));
            });
        SinkInterfaces interfaces{compositor, feedback, statistics, m_budget->unitBytes(), std::move(pictures)};
        std::shared_ptr<IVideoSink> sink = m_builder->createDecodePipeline(
            stream, std::move(interfaces), m_connection ? m_connection->properties() : nullptr);
        if (!sink) {
            throw Utilities::Exception("the pipeline builder made no sink");
        }
        sink->start();
        auto charge = std::make_shared<RetiredCharge>();
        charge->budget = m_budget;
        sink = holding(std::move(sink), charge);
        std::shared_ptr<RetiredCharge> previousCharge;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            previous = std::move(m_sink);
            previousCharge = std::move(m_sinkCharge);
            m_sink = std::move(sink);
            m_sinkCharge = std::move(charge);
            m_codecIds = std::move(codecIds);
            m_info = info;
            m_scanParameterSets = stream.encode.codecs.front().name == kH264;
            // Under the lock the units take: a unit that finds the new sink is charged to the new
            // decoder, never to the reservation the commit would then replace. The old decoder
            // holds its pictures until its sink is gone, below or in a unit's hands.
            if (previousCharge) {
                retire(previousCharge);
            }
            m_budget->commit(budgetOwner());
        }
        sinkPublished();
        VIDEOSTREAM_TRACE("Stream started for: " << info.source.name << " [" << firstCodecName(info) << "]");
    } catch (const std::exception& failure) {
        LOG_ERROR(failure.what());
        // The sink in place (if any) keeps running with its charge; one never made holds nothing.
        if (reserved) {
            m_budget->cancel(budgetOwner());
        }
        if (m_connection) {
            m_connection->reportIssue(IssuerRecommendation(2), m_ownerId, "Failed to create decode pipeline");
        }
        reportRefusedDisplay(failure, info.source.name);
    }
    // The replaced sink's decode thread is joined here, outside the lock the units take.
    previous.reset();
}

void EncodePipelineObserver::onStreamStopped(int code, const std::string& reason)
{
    std::lock_guard<std::mutex> notices(m_noticeMutex);
    VIDEOSTREAM_TRACE("Stream stopped " << sourceName() << " code: " << code << " reason: " << reason);
    std::shared_ptr<IVideoSink> sink;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sink = m_sink;
    }
    if (sink) {
        sink->stop();
    }
}

void EncodePipelineObserver::onStreamUpdated(DecoderData data)
{
    std::shared_ptr<IVideoSink> sink;
    std::uint64_t local = 0;
    bool known = false;
    std::uint64_t dropped = 0;
    bool scan = false;
    std::string source;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_sink) {
            return;
        }
        auto found = m_codecIds.find(data.codec);
        known = found != m_codecIds.end();
        if (known) {
            local = found->second;
            sink = m_sink;
            scan = m_scanParameterSets;
            source = m_info.source.name;
        } else {
            dropped = ++m_unknownCodecUnits;
        }
    }
    if (!known) {
        // The first one says why; a sender that keeps at it fills no log.
        if (dropped == 1) {
            LOG_WARN("codec id " << int(data.codec) << " is not one of the stream's codecs; its units are dropped");
        } else {
            LOG_DEBUG("codec id " << int(data.codec) << ": unit dropped (" << dropped << " so far)");
        }
        return;
    }
    if (scan && !chargeParameterSets(data, source)) {
        return;
    }
    DecoderData unit;
    unit.codec = static_cast<std::uint8_t>(local & 0xFFu);
    unit.sideData = std::move(data.sideData);
    unit.data = std::move(data.data);
    // The servant started the timer as the unit arrived.
    unit.timer = data.timer;
    sink->onDataReceived(std::move(unit));
}

void EncodePipelineObserver::startUpdates()
{
    const std::shared_ptr<ExperienceControl> control =
        std::dynamic_pointer_cast<ExperienceControl>(getFeature(kExperienceControl));
    if (control) {
        control->startUpdates();
    }
}

bool EncodePipelineObserver::chargeParameterSets(const DecoderData& data, const std::string& source)
{
    try {
        const H264DeclaredPicture picture = H264DeclaredPicture::largestIn(data.data, data.data.size());
        if (picture.pixels != 0) {
            m_budget->charge(budgetOwner(), picture, "a unit of " + source + " (" + m_name + ")");
        }
        return true;
    } catch (const std::exception& failure) {
        std::uint64_t refused = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            refused = ++m_refusedPictureUnits;
        }
        // The first one says why, in the log and to the connection; a sender that keeps at it
        // fills neither.
        if (refused == 1) {
            LOG_WARN("unit dropped: " << failure.what());
            if (m_connection) {
                m_connection->reportIssue(IssuerRecommendation(0), m_ownerId,
                                          std::string("unit dropped: ") + failure.what());
            }
            reportRefusedDisplay(failure, source);
        } else {
            LOG_DEBUG("unit dropped (" << refused << " so far): " << failure.what());
        }
        return false;
    }
}

void EncodePipelineObserver::reportRefusedDisplay(const std::exception& failure, const std::string& source) const
{
    const auto* refusal = dynamic_cast<const H264BudgetRefusal*>(&failure);
    if (!m_connection || refusal == nullptr)
        return;
    m_connection->reportRefusedDisplay(displayRefusalOf(*refusal, source + " (" + m_name + ")"));
}

std::uint64_t EncodePipelineObserver::refusedPictureUnits() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refusedPictureUnits;
}

std::uint64_t EncodePipelineObserver::unknownCodecUnits() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unknownCodecUnits;
}
