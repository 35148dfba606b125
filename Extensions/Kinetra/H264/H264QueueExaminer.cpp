/*
 * Shortens a long decode queue by skipping ahead to IDR pictures, where decoding can start without
 * earlier units, and tells the caller how to treat the rest. The queue is changed in place, so the
 * caller must hold whatever guards it.
 */
#include "H264QueueExaminer.h"

#include "H264Parser.h"

#include "utilities/Log/LogStream.h"

namespace {

bool holdsIdr(const std::vector<std::uint8_t>& data)
{
    for (const auto& frame : H264Parser(data).frames()) {
        if (frame->isIdrFrame())
            return true;
    }
    return false;
}

} // namespace

DecodeMode H264QueueExaminer::examineQueue(std::deque<DecoderData>& queue)
{
    if (queue.size() < kBacklog)
        return DecodeMode::Normal;
    std::size_t index = 0;
    while (index < queue.size()) {
        bool idr = false;
        try {
            idr = holdsIdr(queue[index].data);
        } catch (const H264ParseError& error) {
            LOG_WARN("Dropping queued H.264 unit " << index << " of " << queue.size() << ": " << error.what() << ": "
                                                   << error.reason());
            queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(index));
            if (queue.size() < kBacklog)
                return DecodeMode::Normal;
            // The index stays put, because the erase moved the next unit into this position.
            continue;
        }
        if (idr) {
            // Eight units with IDR pictures at 2 and 6: dropping two leaves six, the second IDR
            // moves to 4, and dropping four more leaves two.
            queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(index));
            index = 0;
            if (queue.size() < kBacklog)
                return DecodeMode::Normal;
        }
        ++index;
    }
    return DecodeMode::DecodeOnly;
}

DecodeMode H264QueueExaminer::countOnly(std::deque<DecoderData>& queue)
{
    return queue.size() >= kBacklog ? DecodeMode::DecodeOnly : DecodeMode::Normal;
}
