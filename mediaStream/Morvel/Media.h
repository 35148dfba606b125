#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Morvel {

class MediaFriend;
struct MediaState;

// The unit of data between the tasks of a graph: a typed, reference-counted object with a fixed
// number of numbered byte buffers. Medias live in the memory manager (operator new goes through
// doNew), are never made on the stack and never deleted directly: whoever holds a media pointer
// holds one usage and ends it once with Morvel::endMediaUsage, which frees the media with its last
// usage. Only a holder for whom isModifiable() is true may write into the buffers. Failures are
// thrown as text.
class Media {
public:
    // Starts the first usage (the creator's). The type name holds at most 31 characters.
    Media(const std::string& type, std::uint32_t objectSize, std::uint32_t numBuffers);

    static void* doNew(std::size_t size);
    static void* operator new(std::size_t size) { return doNew(size); }
    static void operator delete(void* p);

    const char* getType() const;
    // Object size, state size and the sizes of the allocated buffers.
    std::size_t getSize() const;
    bool isModifiable() const;

    void resetBirth();
    void useBirthTime(const Media& other);
    std::int64_t getBirthTime() const;
    std::int64_t getOriginTime() const;
    std::int64_t getPriority() const;
    std::uint32_t getNumBuffers() const;
    std::uint32_t getReferenceCount() const;

    void* allocBuffer(std::uint32_t i, std::uint32_t n);
    void* getBuffer(std::uint32_t i) const;
    std::uint32_t getBufferSize(std::uint32_t i) const;
    void setBufferSize(std::uint32_t i, std::uint32_t n);
    void copyToBuffer(std::uint32_t i, const void* source, std::uint32_t n);

    // Free for the creator; the framework neither sets nor reads it.
    std::int64_t m_timestamp = 0;

protected:
    virtual ~Media();

private:
    friend class MediaFriend;
    std::uint32_t m_objectSize;
    MediaState* m_state;
};

// Ends one usage; true when that was the last and the media was freed.
bool endMediaUsage(Media* media);
// The leak report: empty when no media exists.
std::string mediaUsage2string();

// The framework's own access to medias.
// The inline ones are defined in MediaState.h, which the framework's sources that use them include.
class MediaFriend {
public:
    static void beginUsage(Media* media);
    static bool endUsage(Media* media);
    static void free(Media* media);
    static std::int64_t priority(const Media* media);
    static std::int64_t originTime(const Media* media);
    static const char* type(const Media* media);
    // The row of the media's type name in the counts by type.
    static std::uint16_t typeRow(const Media* media);
    static void setPriority(Media* media, std::int64_t priority);
    static void setOriginTime(Media* media, std::int64_t originTime);

private:
    // beginUsage of a media whose count was zero: it enters the live set again.
    static void beginFirstUsage(Media* media);
};

} // namespace Morvel

// Adds one usage (the framework's pushes and input pins).
void _mediaBeginUsage(Morvel::Media* media);
