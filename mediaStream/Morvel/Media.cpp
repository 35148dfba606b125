#include "mediaStream/Morvel/Media.h"

#include "mediaStream/Crell/Mutex.h"
#include "mediaStream/Crell/StopWatch.h"
#include "mediaStream/Crell/StringUtilities.h"
#include "mediaStream/Morvel/MemoryManager.h"

#include <atomic>
#include <cstring>
#include <map>
#include <new>
#include <vector>

namespace Morvel {

namespace {

constexpr std::size_t kTypeLength = 32;
constexpr std::size_t kStateHeader = 80;
constexpr std::size_t kPerBuffer = 16;

} // namespace

struct MediaBuffer {
    std::uint32_t size;
    void* storage;
};
static_assert(sizeof(MediaBuffer) == kPerBuffer, "a buffer entry is 16 bytes");

struct MediaState {
    std::uint32_t stateSize;
    char type[kTypeLength];
    std::atomic<std::uint32_t> references;
    std::int64_t priority;
    std::int64_t birthTime;
    std::int64_t originTime;
    std::uint32_t numBuffers;
    // The media's place in the table of existing medias (kNotLive while it has none). It sits
    // in the header's padding: the buffers still start at byte 80.
    std::uint32_t liveIndex;

    MediaBuffer* buffers() { return reinterpret_cast<MediaBuffer*>(reinterpret_cast<char*>(this) + kStateHeader); }
    const MediaBuffer* buffers() const
    {
        return reinterpret_cast<const MediaBuffer*>(reinterpret_cast<const char*>(this) + kStateHeader);
    }
};
static_assert(sizeof(MediaState) <= kStateHeader, "the state header fits in 80 bytes");

namespace {

constexpr std::uint32_t kNotLive = 0xFFFFFFFFu;

// The set of existing medias, under mutexUsage: a table whose free places are reused, each media
// knowing its own place, so that entering and leaving cost no search and, once the table has grown
// to the most medias that ever existed at once, no allocation.
struct Live {
    Crell::Mutex mutexUsage{"mutexUsage"};
    std::vector<Media*> table;
    std::vector<std::uint32_t> freePlaces;
    std::size_t count = 0;

    // False when the media is in the set already.
    bool insert(Media* media, MediaState* state)
    {
        if (state->liveIndex != kNotLive)
            return false;
        std::uint32_t place;
        if (!freePlaces.empty()) {
            place = freePlaces.back();
            freePlaces.pop_back();
            table[place] = media;
        } else {
            place = static_cast<std::uint32_t>(table.size());
            table.push_back(media);
        }
        state->liveIndex = place;
        ++count;
        return true;
    }
    // False when the media is not in the set.
    bool erase(Media* media, MediaState* state)
    {
        const std::uint32_t place = state->liveIndex;
        if (place == kNotLive || place >= table.size() || table[place] != media)
            return false;
        table[place] = nullptr;
        freePlaces.push_back(place);
        state->liveIndex = kNotLive;
        --count;
        return true;
    }
};

// Never destroyed: medias may still end after exit's destructors ran.
Live& live()
{
    static Live* instance = new Live;
    return *instance;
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
    m_state->references.store(0);
    m_state->numBuffers = numBuffers;
    m_state->liveIndex = kNotLive;
    m_state->priority = 0;
    m_state->birthTime = m_state->originTime = Crell::StopWatch::getMicroSecs();
    for (std::uint32_t i = 0; i < numBuffers; ++i)
        m_state->buffers()[i] = MediaBuffer{0, nullptr};
    _mediaBeginUsage(this);
}

Media::~Media()
{
    // A subclass whose constructor threw leaves a media that was never used: it leaves the live set
    // here, as its last usage would have taken it out.
    if (m_state->references.load() != 0) {
        Crell::Mutex::Guard guard(live().mutexUsage);
        live().erase(this, m_state);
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
    m_state->birthTime = m_state->originTime = Crell::StopWatch::getMicroSecs();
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

void MediaFriend::beginUsage(Media* media)
{
    if (media->m_state->references.fetch_add(1) != 0)
        return;
    bool present;
    {
        Crell::Mutex::Guard guard(live().mutexUsage);
        present = !live().insert(media, media->m_state);
    }
    if (present)
        throw std::string("Morvel::_mediaBeginUsage: Media was already in live list.");
}

void MediaFriend::free(Media* media)
{
    // The destructors run first (the subclass's clean-up), the base's returns the buffers and the
    // state, and the class's operator delete the object's storage.
    delete media;
}

void MediaFriend::setPriority(Media* media, std::int64_t priority)
{
    media->m_state->priority = priority;
}

void MediaFriend::setOriginTime(Media* media, std::int64_t originTime)
{
    media->m_state->originTime = originTime;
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
    std::size_t count = 0;
    {
        Crell::Mutex::Guard guard(live().mutexUsage);
        if (!live().erase(media, media->m_state))
            count = live().count + 1;
    }
    if (count)
        throw stringf("Morvel::endMediaUsage: Media count is %lu.", static_cast<unsigned long>(count - 1));
    free(media);
    return true;
}

bool endMediaUsage(Media* media)
{
    return MediaFriend::endUsage(media);
}

std::string mediaUsage2string()
{
    Crell::Mutex::Guard guard(live().mutexUsage);
    if (live().count == 0)
        return std::string();
    std::map<std::string, unsigned long> byType;
    for (Media* media : live().table) {
        if (media)
            ++byType[media->getType()];
    }
    std::string text = stringf("There are %lu outstanding media (Morvel::endMediaUsage has not been called) - if a graph "
                               "is stopped, this may indicate a memory leak.\n",
                               static_cast<unsigned long>(live().count));
    for (const auto& entry : byType)
        text += stringf("  %s has %lu dangling handles\n", entry.first.c_str(), entry.second);
    return text;
}

} // namespace Morvel

void _mediaBeginUsage(Morvel::Media* media)
{
    Morvel::MediaFriend::beginUsage(media);
}
