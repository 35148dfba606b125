#pragma once

#include <ClipboardSessionIceIntf.h>

#include <cstddef>
#include <string>
#include <vector>

// Joins the chunks of one clipboard content as they arrive. Every field is from outside: a
// negative size, a size that is not the chunk's byte count, a first chunk announcing more than
// the limit, a chunk without bytes (the hub's "no data") and chunks that do not add up all end
// the transfer under way, so no leftover is ever joined to the next content. A chunk that does
// not continue the count of the transfer under way is refused with it. Not thread-safe: its
// owner serialises the calls.
namespace OrvClipboard {

class ClipboardJoiner {
public:
    // The largest content a first chunk may announce unless the owner sets another.
    static constexpr std::size_t kDefaultMaxContentBytes = 64u * 1024u * 1024u;

    enum class Result {
        Refused,  // the chunk was refused; nothing is under way (see error())
        Waiting,  // joined; more chunks are to come
        Complete, // joined; the content is whole (take it)
    };

    explicit ClipboardJoiner(std::size_t maxContentBytes = kDefaultMaxContentBytes);

    void setMaxContentBytes(std::size_t maxContentBytes);
    std::size_t maxContentBytes() const { return m_maxContentBytes; }

    Result add(const ClipboardData& chunk);
    // The whole content after Complete; the joiner is empty afterwards.
    std::vector<unsigned char> take();
    // Abandons the transfer under way.
    void reset();

    bool inProgress() const { return m_expected != 0; }
    // Why the last chunk was refused, naming the field and the limit.
    const std::string& error() const { return m_error; }

private:
    Result refuse(std::string reason);

    std::size_t m_maxContentBytes;
    std::vector<unsigned char> m_buffer;
    // Bytes of the transfer under way not yet received; 0 when none is under way.
    long long m_expected = 0;
    std::string m_error;
};

} // namespace OrvClipboard
