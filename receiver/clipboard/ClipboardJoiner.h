#pragma once

#include "receiver/clipboard/ClipboardChunkCount.h"

#include <ClipboardSessionIceIntf.h>

#include <cstddef>
#include <string>
#include <vector>

// Joins the chunks of one clipboard content as they arrive, each checked by ClipboardChunkCount
// first: a refused chunk ends the transfer under way, so no leftover is ever joined to the next
// content. Not thread-safe: its owner serialises the calls.
namespace OrvClipboard {

class ClipboardJoiner {
public:
    static constexpr std::size_t kDefaultMaxContentBytes = ClipboardChunkCount::kDefaultMaxContentBytes;
    using Result = ClipboardChunkCount::Result;

    explicit ClipboardJoiner(std::size_t maxContentBytes = kDefaultMaxContentBytes);

    void setMaxContentBytes(std::size_t maxContentBytes) { m_count.setMaxContentBytes(maxContentBytes); }
    std::size_t maxContentBytes() const { return m_count.maxContentBytes(); }

    Result add(const ClipboardData& chunk);
    // The whole content after Complete; the joiner is empty afterwards.
    std::vector<unsigned char> take();
    // Abandons the transfer under way.
    void reset();

    bool inProgress() const { return m_count.inProgress(); }
    // Why the last chunk was refused, naming the field and the limit.
    const std::string& error() const { return m_count.error(); }

private:
    ClipboardChunkCount m_count;
    std::vector<unsigned char> m_buffer;
};

} // namespace OrvClipboard
