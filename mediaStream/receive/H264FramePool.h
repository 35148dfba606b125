#pragma once

#include "mediaStream/receive/H264FrameData.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace MediaStream {

// Reusable frame records for a source adapter: a record nobody else holds any more is handed out
// again with its byte storage, so a steady stream of frames of similar sizes allocates nothing.
// Any thread.
class H264FramePool {
public:
    explicit H264FramePool(std::size_t limit) : m_limit(limit) {}

    // A record holding a copy of the n bytes at data, its name and numbers reset; its slice record
    // is left for the caller to reuse or replace.
    std::shared_ptr<H264FrameData> acquire(const unsigned char* data, std::size_t n);

private:
    std::mutex m_mutex;
    std::vector<std::shared_ptr<H264FrameData>> m_frames;
    std::size_t m_limit;
    std::size_t m_next = 0;
};

} // namespace MediaStream
