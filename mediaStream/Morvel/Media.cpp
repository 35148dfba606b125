#include "mediaStream/Morvel/Media.h"

#include "mediaStream/Crell/StringUtilities.h"
#include "mediaStream/Morvel/MediaState.h"
#include "mediaStream/Morvel/MemoryManager.h"
#include "platform/TickClock/TickClock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace Morvel {

namespace {

// The existing medias are counted by type, not listed: every thread keeps counters of its own, so
// that making and ending a media takes no lock and writes no line that another thread writes. A
// media counts one up on the thread that made it and one down on the thread that ended its last
// usage; the leak report adds every thread's counters up. A type name gets its row once, under the
// lock, and each thread remembers the row of the last type it made.
// The row shared by every type once the others are taken.
constexpr std::uint16_t kOtherTypes = kSharedTypeRow;

struct TypeCounters {
    // Written only by the thread that owns the block (the retired block: by any thread, with
    // atomic additions); read by the leak report.
    std::atomic<std::int64_t> rows[kTypeRows];
    TypeCounters()
    {
        for (auto& row : rows)
            row.store(0, std::memory_order_relaxed);
    }
};

struct Counts {
    std::mutex mutex;
    // Under the mutex: the type names by row, the blocks of running threads and the blocks that
    // ended threads left for new ones.
    char names[kTypeRows][kTypeLength] = {};
    std::uint16_t rowCount = 0;
    std::vector<TypeCounters*> active;
    std::vector<TypeCounters*> spare;
    // What ended threads counted, and what a thread counts while it ends.
    TypeCounters retired;

    std::uint16_t rowFor(const char* type, std::size_t length)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (std::uint16_t row = 0; row < rowCount; ++row) {
            if (std::memcmp(names[row], type, length + 1) == 0)
                return row;
        }
        if (rowCount == kOtherTypes)
            return kOtherTypes;
        std::memcpy(names[rowCount], type, length + 1);
        return rowCount++;
    }
    // Per row, the sum over every thread (negative sums of a moment are shown as none).
    std::int64_t sum(std::int64_t* rows)
    {
        std::int64_t total = 0;
        for (std::size_t row = 0; row < kTypeRows; ++row) {
            std::int64_t value = retired.rows[row].load(std::memory_order_relaxed);
            for (const TypeCounters* block : active)
                value += block->rows[row].load(std::memory_order_relaxed);
            rows[row] = value > 0 ? value : 0;
            total += rows[row];
        }
        return total;
    }
};

// Never destroyed: medias may still end after exit's destructors ran.
Counts& counts()
{
    static Counts* instance = new Counts;
    return *instance;
}

// The calling thread's counters (plain thread-locals, valid until the thread is gone) and the
// last type it made.
thread_local TypeCounters* tBlock = nullptr;
thread_local bool tEnded = false;
thread_local char tLastType[kTypeLength] = {};
thread_local std::uint16_t tLastRow = 0;
thread_local bool tHasLast = false;

// Hands the thread's counts to the retired block when the thread ends, and its block to the next
// new thread.
struct ThreadCountsRetirer {
    ~ThreadCountsRetirer()
    {
        Counts& all = counts();
        std::lock_guard<std::mutex> lock(all.mutex);
        if (tBlock) {
            for (std::size_t row = 0; row < kTypeRows; ++row) {
                all.retired.rows[row].fetch_add(tBlock->rows[row].load(std::memory_order_relaxed),
                                                std::memory_order_relaxed);
                tBlock->rows[row].store(0, std::memory_order_relaxed);
            }
            all.active.erase(std::find(all.active.begin(), all.active.end(), tBlock));
            all.spare.push_back(tBlock);
        }
        tBlock = nullptr;
        tEnded = true;
    }
    void arm() {}
};
thread_local ThreadCountsRetirer tRetirer;

void count(std::uint16_t row, std::int64_t delta)
{
    if (tBlock == nullptr && !tEnded) {
        tRetirer.arm();
        Counts& all = counts();
        std::lock_guard<std::mutex> lock(all.mutex);
        if (all.spare.empty()) {
            tBlock = new TypeCounters;
        } else {
            tBlock = all.spare.back();
            all.spare.pop_back();
        }
        all.active.push_back(tBlock);
    }
    if (tBlock == nullptr) {
        counts().retired.rows[row].fetch_add(delta, std::memory_order_relaxed);
        return;
    }
    std::atomic<std::int64_t>& value = tBlock->rows[row];
    value.store(value.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

std::uint16_t typeRow(const std::string& type)
{
    if (tHasLast) {
        // Compared in place: a type name is a few characters, fewer than the library's call costs.
        const char* name = type.c_str();
        std::size_t i = 0;
        while (i <= type.size() && tLastType[i] == name[i])
            ++i;
        if (i > type.size())
            return tLastRow;
    }
    tLastRow = counts().rowFor(type.c_str(), type.size());
    std::memcpy(tLastType, type.c_str(), type.size() + 1);
    tHasLast = true;
    return tLastRow;
}

std::size_t existingMedias()
{
    Counts& all = counts();
    std::int64_t rows[kTypeRows];
    std::lock_guard<std::mutex> lock(all.mutex);
    return static_cast<std::size_t>(all.sum(rows));
}

void checkIndex(const char* function, std::uint32_t i, std::uint32_t count)
{
    if (i >= count)
        throw stringf("Morvel::Media::%s: This Media does not have a buffer #%lu (%lu buffers total).", function,
                      static_cast<unsigned long>(i), static_cast<unsigned long>(count));
}

} // namespace

Media::Media(const std::string& type, std::uint32_t objectSize, std::uint32_t numBuffers) : m_objectSize(objectSize)
{
    if (type.size() >= kTypeLength)
        throw stringf("Media: Could not create a media of type %s because the type name has %d characters, but only "
                      "%lu characters can be stored.",
                      type.c_str(), static_cast<int>(type.size()), static_cast<unsigned long>(kTypeLength));
    const std::size_t stateSize = kStateHeader + kPerBuffer * numBuffers;
    void* storage = theMemoryManager.alloc(stateSize);
    if (storage == nullptr)
        throw stringf("Morvel::Media: Not enough memory for internal state with %lu buffers.",
                      static_cast<unsigned long>(numBuffers));
    std::memset(storage, 0, stateSize);
    m_state = new (storage) MediaState;
    m_state->stateSize = static_cast<std::uint32_t>(stateSize);
    std::memcpy(m_state->type, type.c_str(), type.size() + 1);
    m_state->numBuffers = numBuffers;
    m_state->typeRow = typeRow(type);
    m_state->priority = 0;
    m_state->birthTime = m_state->originTime = Platform::wallMicroSecs();
    for (std::uint32_t i = 0; i < numBuffers; ++i)
        m_state->buffers()[i] = MediaBuffer{0, nullptr};
    // The first usage, as _mediaBeginUsage starts it from none: no other thread can see the media
    // yet, so the count is set rather than added to.
    m_state->references.store(1, std::memory_order_relaxed);
    m_state->counted = 1;
    count(m_state->typeRow, 1);
}

Media::~Media()
{
    // A subclass whose constructor threw leaves a media that was never used: it leaves the live set
    // here, as its last usage would have taken it out.
    if (m_state->references.load() != 0 && m_state->counted) {
        m_state->counted = 0;
        count(m_state->typeRow, -1);
    }
    for (std::uint32_t i = 0; i < m_state->numBuffers; ++i) {
        if (m_state->buffers()[i].storage)
            theMemoryManager.free(m_state->buffers()[i].storage);
    }
    m_state->~MediaState();
    theMemoryManager.free(m_state);
}

void* Media::doNew(std::size_t size)
{
    void* storage = theMemoryManager.alloc(size);
    if (storage == nullptr)
        throw std::bad_alloc();
    return storage;
}

void Media::operator delete(void* p)
{
    theMemoryManager.free(p);
}

const char* Media::getType() const
{
    return m_state->type;
}

std::size_t Media::getSize() const
{
    std::size_t size = m_objectSize + m_state->stateSize;
    for (std::uint32_t i = 0; i < m_state->numBuffers; ++i)
        size += m_state->buffers()[i].size;
    return size;
}

bool Media::isModifiable() const
{
    return m_state->references.load() == 1;
}

void Media::resetBirth()
{
    m_state->birthTime = m_state->originTime = Platform::wallMicroSecs();
}

void Media::useBirthTime(const Media& other)
{
    m_state->birthTime = other.m_state->birthTime;
    m_state->originTime = other.m_state->originTime;
}

std::int64_t Media::getBirthTime() const
{
    return m_state->birthTime;
}

std::int64_t Media::getOriginTime() const
{
    return m_state->originTime;
}

std::int64_t Media::getPriority() const
{
    return m_state->priority;
}

std::uint32_t Media::getNumBuffers() const
{
    return m_state->numBuffers;
}

std::uint32_t Media::getReferenceCount() const
{
    return m_state->references.load();
}

void* Media::allocBuffer(std::uint32_t i, std::uint32_t n)
{
    checkIndex("allocBuffer", i, m_state->numBuffers);
    MediaBuffer& buffer = m_state->buffers()[i];
    if (buffer.storage)
        throw stringf("Morvel::Media::allocBuffer: This Media already has allocated the buffer #%lu.",
                      static_cast<unsigned long>(i));
    buffer.storage = theMemoryManager.alloc(n);
    if (buffer.storage == nullptr)
        throw stringf("Morvel::Media::allocBuffer: Not enough memory to allocated buffer #%lu with %lu bytes.",
                      static_cast<unsigned long>(i), static_cast<unsigned long>(n));
    buffer.size = n;
    return buffer.storage;
}

void* Media::getBuffer(std::uint32_t i) const
{
    checkIndex("getBuffer", i, m_state->numBuffers);
    return m_state->buffers()[i].storage;
}

std::uint32_t Media::getBufferSize(std::uint32_t i) const
{
    checkIndex("getBufferSize", i, m_state->numBuffers);
    return m_state->buffers()[i].storage ? m_state->buffers()[i].size : 0;
}

void Media::setBufferSize(std::uint32_t i, std::uint32_t n)
{
    checkIndex("setBufferSize", i, m_state->numBuffers);
    MediaBuffer& buffer = m_state->buffers()[i];
    if (buffer.storage == nullptr)
        throw stringf("Morvel::Media::setBufferSize: The buffer %d is still unallocated.", static_cast<int>(i));
    if (n > buffer.size)
        throw stringf("Morvel::Media::setBufferSize: Attempting to increase the buffersize beyond allocated: %d > %d",
                      static_cast<int>(n), static_cast<int>(buffer.size));
    buffer.size = n;
}

void Media::copyToBuffer(std::uint32_t i, const void* source, std::uint32_t n)
{
    checkIndex("copyToBuffer", i, m_state->numBuffers);
    MediaBuffer& buffer = m_state->buffers()[i];
    if (buffer.storage == nullptr)
        throw stringf("Morvel::Media::copyToBuffer: The buffer %d is still unallocated.", static_cast<int>(i));
    if (n > buffer.size)
        throw stringf("Morvel::Media::copyToBuffer: Attempting to copy more bytes than allocated: %d > %d",
                      static_cast<int>(n), static_cast<int>(buffer.size));
    std::memcpy(buffer.storage, source, n);
}

void MediaFriend::beginFirstUsage(Media* media)
{
    if (media->m_state->counted)
        throw std::string("Morvel::_mediaBeginUsage: Media was already in live list.");
    media->m_state->counted = 1;
    count(media->m_state->typeRow, 1);
}

void MediaFriend::free(Media* media)
{
    // The destructors run first (the subclass's clean-up), the base's returns the buffers and the
    // state, and the class's operator delete the object's storage.
    delete media;
}

bool MediaFriend::endUsage(Media* media)
{
    if (media == nullptr)
        throw "Morvel::endMediaUsage: Argument was null.";
    const std::uint32_t before = media->m_state->references.fetch_sub(1);
    if (before == 0) {
        media->m_state->references.fetch_add(1);
        throw std::string("Morvel::endMediaUsage: Reference count was already zero.");
    }
    if (before > 1)
        return false;
    if (!media->m_state->counted)
        throw stringf("Morvel::endMediaUsage: Media count is %lu.", static_cast<unsigned long>(existingMedias()));
    media->m_state->counted = 0;
    count(media->m_state->typeRow, -1);
    free(media);
    return true;
}

bool endMediaUsage(Media* media)
{
    return MediaFriend::endUsage(media);
}

std::string mediaUsage2string()
{
    Counts& all = counts();
    std::int64_t rows[kTypeRows];
    std::map<std::string, unsigned long> byType;
    std::int64_t total;
    {
        std::lock_guard<std::mutex> lock(all.mutex);
        total = all.sum(rows);
        for (std::size_t row = 0; row < kTypeRows; ++row) {
            if (rows[row] > 0)
                byType[row == kOtherTypes ? "(other types)" : all.names[row]] += static_cast<unsigned long>(rows[row]);
        }
    }
    if (total == 0)
        return std::string();
    std::string text =
        stringf("There are %lu outstanding media (Morvel::endMediaUsage has not been called) - if a graph "
                "is stopped, this may indicate a memory leak.\n",
                static_cast<unsigned long>(total));
    for (const auto& entry : byType)
        text += stringf("  %s has %lu dangling handles\n", entry.first.c_str(), entry.second);
    return text;
}

} // namespace Morvel

void _mediaBeginUsage(Morvel::Media* media)
{
    Morvel::MediaFriend::beginUsage(media);
}
