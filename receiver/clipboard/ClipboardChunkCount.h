#pragma once

#include <ClipboardSessionIceIntf.h>

#include <cstddef>
#include <string>

// Checks the chunks of one clipboard content against their own fields and the count of the
// transfer under way, without keeping their bytes. Every field is from outside: a negative size,
// a size that is not the chunk's byte count, a first chunk announcing more than the limit, a
// chunk without bytes (the hub's "no data") and a chunk that does not continue the count all
// refuse the chunk and end the transfer under way. A transfer's bytes thus never exceed what its
// first chunk announced, which is at most the limit. Not thread-safe: its owner serialises the
// calls.
namespace OrvClipboard {

class ClipboardChunkCount {
public:
    // The largest content a first chunk may announce unless the owner sets another.
    static constexpr std::size_t kDefaultMaxContentBytes = 64u * 1024u * 1024u;

    enum class Result {
        Refused,  // the chunk was refused; nothing is under way (see error())
        Waiting,  // counted; more chunks are to come
        Complete, // counted; the content is whole
    };

    explicit ClipboardChunkCount(std::size_t maxContentBytes = kDefaultMaxContentBytes);

    void setMaxContentBytes(std::size_t maxContentBytes) { m_maxContentBytes = maxContentBytes; }
    std::size_t maxContentBytes() const { return m_maxContentBytes; }

    Result add(const ClipboardData& chunk);
    // Abandons the transfer under way.
    void reset() { m_expected = 0; }

    bool inProgress() const { return m_expected != 0; }
    // The size the transfer under way announced with its first chunk.
    long long total() const { return m_total; }
    // Why the last chunk was refused, naming the field and the limit.
    const std::string& error() const { return m_error; }

private:
    Result refuse(std::string reason);

    std::size_t m_maxContentBytes;
    // Bytes of the transfer under way not yet counted; 0 when none is under way.
    long long m_expected = 0;
    long long m_total = 0;
    std::string m_error;
};

} // namespace OrvClipboard
