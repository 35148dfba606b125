/*
 * Encodes the changed parts of a frame on a worker pool and dispatches each encoded chunk as soon
 * as it is ready. encodeFrame resets the frame's counters, splits the frame into chunks, submits
 * one job per chunk with a shared mapping, and waits for them all. Meanwhile the workers call
 * encodedImageElementCallback, which counts results under the dispatch lock, marks the last one
 * and passes the data to the dispatcher. The quality boost can also change from a property
 * callback, which reaches the object through a link that the destructor cuts.
 */
#include "TavixEncoders.h"

#include "TavixEncodersMetaData.h"

#include "Extensions/Kinetra/VideoComponents/ComponentOptions.h"
#include "Extensions/Kinetra/VideoComponents/RegionOptimizations.h"
#include "Properties/IProperties.h"
#include "Properties/TPropertyChangeTracker.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Random/CxxRandom.h"
#include "utilities/Statistics/StatisticsAccessor.h"

#include <chrono>
#include <cstring>

namespace Encoders {

namespace {

// The process-wide lock of every chunk dispatch.
std::mutex& dispatchMutex()
{
    // Shared by all instances, so chunks of two encoders are never dispatched at the same time. It
    // is not recursive: code that holds it must not take it again.
    static std::mutex mutex;
    return mutex;
}

// The setting's value; `fallback` when there is no property system or the key is not declared,
// 0 (false) for a value that does not convert.
template <typename T>
T readSetting(const std::shared_ptr<Utilities::IProperties>& properties, const char* key, T fallback = T{})
{
    if (!properties || !properties->doesPropertyExist(key))
        return fallback;
    T value{};
    try {
        Cxx::Internal::fromString<T>()(value, properties->getPropertyValue(key));
    } catch (const std::exception& error) {
        LOG_ERROR("setting " << key << " unreadable, taken as 0: " << error.what());
        value = T{};
    }
    return value;
}

// Copies the host's byte order as it is. The caller must leave 4 bytes of room at the offset.
void putInt32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t value)
{
    std::memcpy(out.data() + at, &value, 4);
}

// Stops an execution tracker when the scope ends.
class Timed {
public:
    // A null tracker is accepted and times nothing, which is what tracker() supplies when
    // statistics are off.
    explicit Timed(Utilities::IDataTrackerPtr tracker) : m_tracker(std::move(tracker))
    {
        if (m_tracker)
            m_tracker->startTimer();
    }
    ~Timed()
    {
        if (m_tracker)
            m_tracker->markTime();
    }
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;

private:
    Utilities::IDataTrackerPtr m_tracker;
};

} // namespace

const std::string TavixEncoders::s_statisticsBaseName =
    Utilities::StatisticsAccessor::makePath({"Encoders", "TavixEncoder"});

TavixEncoders::TavixEncoders(EncoderConfig config)
    : m_config(std::move(config)), m_boostLink(std::make_shared<BoostLink>()),
      m_trackers(std::make_unique<Utilities::ExecutionDataTrackerHelper>("", m_config.statistics))
{
    // Set before initialize, which registers a callback that finds this object through the link.
    m_boostLink->owner = this;
    initialize();
}

TavixEncoders::~TavixEncoders()
{
    {
        // Waits for a boost callback that is already running. Later ones find no owner and do
        // nothing, so none can touch the object while it is being torn down.
        std::lock_guard<std::mutex> lock(m_boostLink->mutex);
        m_boostLink->owner = nullptr;
    }
    destroy();
}

void TavixEncoders::destroy()
{
    // Without a pool, encodeFrame returns an empty list, the setters skip the pool and the getters
    // report 0 or false.
    m_pool.reset();
}

void TavixEncoders::initialize()
{
    m_pool.reset();
    // Any is accepted for either property; otherwise only 8-bit BGRA passes, because the codecs
    // address pixels as 4 bytes. A refused format throws before a pool is made.
    const PixelLayout layout = m_config.inputFormat.pixelLayout();
    const ComponentBits bits = m_config.inputFormat.componentBits();
    if (layout != PixelLayout::BGRA && layout != PixelLayout::Any)
        throw Utilities::Exception("Invalid input format");
    if (bits != ComponentBits::Bits_8 && bits != ComponentBits::Any)
        throw Utilities::Exception("Invalid input format");
    createDataTracker();
    m_codecInfo = m_config.codec;
    // Captures a bare this, so no job may still deliver a result once this object is gone.
    m_consumer = [this](const EncodeResultElement& element) { encodedImageElementCallback(element); };

    // Without the settings the declared defaults apply.
    ThreadUsage usage;
    usage.threads = readSetting<unsigned int>(m_config.properties, kThreadsKey, usage.threads);
    usage.maxAutoThreads = readSetting<unsigned int>(m_config.properties, kMaxAutoThreadsKey, usage.maxAutoThreads);
    usage.maxThreads = readSetting<unsigned int>(m_config.properties, kMaxThreadsKey, usage.maxThreads);
    const auto codec = Cxx::getParser<LegacyProtocol::ImageCodec>().fromString(m_config.codec.name);

    m_pool =
        std::make_shared<ThreadedEncoder>(m_consumer, usage, codec, kInitialQuality, false, m_trackers->statsNode());
    m_pool->setQualityFactor(int(kInitialQuality));
    m_pool->setQualityBoost(readSetting<bool>(m_config.properties, kForceQualityBoostKey, true));

    if (m_config.properties && m_config.properties->doesPropertyExist(kForceQualityBoostKey)) {
        // The callback holds the link weakly and never the encoder itself, so a registered tracker
        // does not extend the encoder's life. The owner is read and used under the link's mutex,
        // the one the destructor takes to clear it.
        std::weak_ptr<BoostLink> link = m_boostLink;
        m_boostTracker = std::make_shared<TPropertyChangeTracker<bool>>(
            [link](bool force) {
                if (auto strong = link.lock()) {
                    std::lock_guard<std::mutex> lock(strong->mutex);
                    if (strong->owner)
                        strong->owner->forceBoostChanged(force);
                }
            },
            Cxx::generateUUID());
        m_boostRegistration = m_config.properties->registerForChanges(kForceQualityBoostKey, m_boostTracker);
    }
}

void TavixEncoders::createDataTracker()
{
    if (!m_config.statistics)
        return;
    m_trackers->setStatisticsName(Utilities::StatisticsAccessor::makePath({s_statisticsBaseName, m_config.codec.name}));
    for (const auto& entry : Cxx::getParser<TavixEncoderStats>().getMap())
        m_trackers->addExecutionTracker(entry.second,
                                        std::make_shared<Utilities::Math::SampleWindowMovingAverage>(
                                            Utilities::ExecutionDataTrackerHelper::s_defaultSampleSize),
                                        nullptr);
}

Utilities::IDataTrackerPtr TavixEncoders::tracker(TavixEncoderStats stat) const
{
    if (!m_config.statistics)
        return nullptr;
    // Indexed by the enum's number. Without statistics no trackers were added, hence the early
    // null above.
    return (*m_trackers)[static_cast<unsigned long>(stat)];
}

std::vector<MediaInfo> TavixEncoders::inputFormats() const
{
    return translateMediaOptions(TavixEncodersMetaData().supportedInputs());
}

void TavixEncoders::applyBoost(bool boost)
{
    if (m_pool)
        m_pool->setQualityBoost(boost);
}

unsigned int TavixEncoders::quality() const
{
    return m_pool ? m_pool->qualityFactor() : 0;
}

bool TavixEncoders::qualityBoost() const
{
    return m_pool && m_pool->qualityBoost();
}

std::uint32_t TavixEncoders::workerCount() const
{
    return m_pool ? static_cast<std::uint32_t>(m_pool->workerCount()) : 0;
}

// The pool gets at most 100. When the legacy setting is declared and false, the boost also follows
// the quality: 25 and 75 switch it on, 26 to 74 switch it off, replacing what the force and allow
// flags had applied. The setting is read at each call, so a change counts from the next one.
void TavixEncoders::setQuality(unsigned int quality)
{
    if (m_pool)
        m_pool->setQualityFactor(static_cast<int>(std::min(quality, 100u)));
    if (!readSetting<bool>(m_config.properties, kLegacyQualityKey, true))
        applyBoost(quality < 26 || quality > 74);
}

// Boost needs both flags. Each is remembered, so a change of one is combined with the latest value
// of the other.
void TavixEncoders::allowBoostTextQuality(bool allow)
{
    m_allowTextBoost = allow;
    applyBoost(allow && m_forceBoost);
}

// Reapplies the two flags, for instance after setQuality has put its own choice into the pool.
void TavixEncoders::adjustBoostQuality()
{
    applyBoost(m_forceBoost && m_allowTextBoost);
}

// Runs on whichever thread reports the property change, with the link's mutex held.
void TavixEncoders::forceBoostChanged(bool force)
{
    m_forceBoost = force;
    applyBoost(m_forceBoost && m_allowTextBoost);
}

void TavixEncoders::installDispatcher(std::shared_ptr<Pipeline::IFrameDispatcher> dispatcher)
{
    // A chunk being dispatched finishes with the old dispatcher before the exchange. With a null
    // one, chunks are still encoded and listed but sent nowhere.
    std::lock_guard<std::mutex> lock(dispatchMutex());
    m_dispatcher = std::move(dispatcher);
}

std::vector<Utilities::Geometry::RectangleT<int>> TavixEncoders::getChunks(const IVideoFramePtr& frame, UpdateMode mode)
{
    const IChangeTrackerPtr& changes = frame->changeTracker();
    if (!changes) {
        // Without a tracker nothing says what changed: the whole frame is sent.
        const auto whole =
            Utilities::Geometry::RectangleT<int>::fromXYWH(0, 0, int(frame->getWidth()), int(frame->getHeight()));
        return RegionOptimizations::encodeChunker(std::vector<Utilities::Geometry::RectangleT<int>>{whole},
                                                  kMaxChunkPixels);
    }
    // Marking comes before optimize, so a full update then takes the same path as a partial one.
    if (mode == UpdateMode::Full)
        changes->markAllDirty();
    changes->optimize();
    return RegionOptimizations::encodeChunker(changes->getDirtyAreas(), kMaxChunkPixels);
}

// One call at a time per object, since the counters, the futures and the result list are members.
// The returned entries describe the chunks but hold no pointers to encoded bytes, which go out
// through the dispatcher during the call.
std::vector<Pipeline::EncodedData> TavixEncoders::encodeFrame(const IVideoFramePtr& frame, UpdateMode mode)
{
    if (!frame || !m_pool)
        return {};
    std::vector<Pipeline::EncodedData> result;
    {
        // Held by pointer so that the total time can be stopped before the scope ends.
        auto all = std::make_unique<Timed>(tracker(TavixEncoderStats::AllEncode));
        {
            std::lock_guard<std::mutex> lock(dispatchMutex());
            m_frameData.clear();
            m_resultsSeen = 0;
            m_failedChunks = 0;
        }
        std::vector<Utilities::Geometry::RectangleT<int>> chunks;
        {
            Timed timed(tracker(TavixEncoderStats::ChunkOptimization));
            chunks = getChunks(frame, mode);
            std::lock_guard<std::mutex> lock(dispatchMutex());
            // Must be set before any job is submitted: the callback compares its running count
            // with it to recognise the frame's last result.
            m_chunkCount = static_cast<std::uint32_t>(chunks.size());
            m_frameData.reserve(chunks.size());
        }
        // Nothing changed means no job and no callback, so not even an end-of-frame chunk is
        // dispatched.
        if (chunks.empty()) {
            if (auto percent = tracker(TavixEncoderStats::PercentChanged))
                percent->addSample(0);
        } else {
            std::shared_future<std::shared_ptr<FrameMapping>> mapping;
            {
                Timed timed(tracker(TavixEncoderStats::FrameMapping));
                // Device memory is mapped at once on its own thread so the transfer overlaps the
                // queuing; system memory is mapped by the first worker that needs the pixels.
                const auto policy =
                    frame->getMemoryType() == MemoryType::GpuMemory ? std::launch::async : std::launch::deferred;
                // Each job holds a copy of the shared future, so the frame is mapped once and
                // stays mapped while any copy remains. If mapping throws, the exception is stored
                // and rethrown to each job that asks for the result.
                mapping = std::async(policy, [frame] { return std::make_shared<FrameMapping>(frame); }).share();
            }
            {
                Timed timed(tracker(TavixEncoderStats::TaskCreation));
                double changedArea = 0;
                std::vector<EncodeJob> jobs;
                jobs.reserve(chunks.size());
                for (const auto& chunk : chunks) {
                    jobs.push_back(EncodeJob{chunk, mapping});
                    // Two chunks of 256 x 256 in a 1920 x 1080 frame make 131072 / 2073600, about
                    // 6.3 percent.
                    changedArea += double(chunk.right - chunk.left) * double(chunk.bottom - chunk.top);
                }
                m_futures = m_pool->submitJobs(std::move(jobs));
                const double frameArea = double(frame->getWidth()) * double(frame->getHeight());
                if (auto percent = tracker(TavixEncoderStats::PercentChanged))
                    percent->addSample(frameArea > 0 ? changedArea / frameArea * 100.0 : 0.0);
            }
            {
                Timed timed(tracker(TavixEncoderStats::TaskFinishing));
                // The last job queued is about the last to finish: waiting for it first, this
                // thread sleeps once a frame instead of once a chunk, and finds the others done.
                for (auto future = m_futures.rbegin(); future != m_futures.rend(); ++future) {
                    // Caught for each future separately, so one failure does not end the wait
                    // while other jobs may still be using the frame.
                    try {
                        future->get();
                    } catch (const std::exception& error) {
                        LOG_ERROR("TavixEncoders::encodeFrame - a chunk was not run: " << error.what());
                    }
                }
                m_futures.clear();
            }
        }
        std::lock_guard<std::mutex> lock(dispatchMutex());
        if (m_failedChunks != 0)
            LOG_ERROR("TavixEncoders::encodeFrame - " << m_failedChunks << " of " << m_chunkCount
                                                      << " chunks of the frame could not be encoded");
        all.reset();
        // Handed over, not copied: the list is started afresh by the next frame.
        result.swap(m_frameData);
    }
    return result;
}

std::vector<std::uint8_t> TavixEncoders::chunkHeader(const EncodeResultElement& element, bool last)
{
    // The vector starts zeroed, so bytes no field covers stay 0. Only the last chunk's header has
    // room for the time stamp at offset 24.
    std::vector<std::uint8_t> header(last ? kLastChunkHeaderSize : kChunkHeaderSize, 0);
    putInt32(header, 0, last ? 1 : 0);
    putInt32(header, 4, element.left);
    putInt32(header, 8, element.top);
    // Width and height are sent instead of the right and bottom edges: left 256 and right 512 give
    // 256.
    putInt32(header, 12, element.right - element.left);
    putInt32(header, 16, element.bottom - element.top);
    if (last) {
        // Steady clock time suits measuring intervals; it is not a calendar time.
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        std::memcpy(header.data() + 24, &now, 8);
    }
    return header;
}

// Runs on worker threads, in the order jobs finish and not the order of the chunks. The lock keeps
// the count, the last mark and the dispatch together, so the chunk marked last is also dispatched
// last.
void TavixEncoders::encodedImageElementCallback(const EncodeResultElement& element)
{
    std::lock_guard<std::mutex> lock(dispatchMutex());
    ++m_resultsSeen;
    const bool last = m_resultsSeen == m_chunkCount;
    Pipeline::EncodedData data;
    // The id the receiver gave the codec in its wish: its stream description lists the same one.
    data.codecId = static_cast<std::uint8_t>(m_codecInfo.extra & 0xFF);
    if (element.size == 0) {
        ++m_failedChunks;
        // A failed chunk sends nothing, unless it was the frame's last result: then an empty
        // chunk still carries the end of the frame.
        if (!last)
            return;
        // A default element gives a rectangle of zeros, and the data size is left unset by this
        // branch.
        data.header = chunkHeader(EncodeResultElement{}, true);
    } else {
        data.header = chunkHeader(element, last);
        data.dataBegin = element.data.data();
        data.dataEnd = element.data.data() + element.size;
        data.dataSize = element.size;
    }
    // Called with the dispatch lock held, so a dispatcher must not call back into
    // installDispatcher or encodeFrame. It has to finish with the bytes, or copy them, before
    // returning.
    if (m_dispatcher)
        m_dispatcher->dispatch(data);
    // The worker's area is overwritten by its next job: the frame's list keeps no span into it.
    data.dataBegin = data.dataEnd = nullptr;
    m_frameData.push_back(std::move(data));
}

} // namespace Encoders
