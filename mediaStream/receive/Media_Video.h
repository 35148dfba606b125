#pragma once

#include "mediaStream/Morvel/Media.h"

#include <cstdint>

namespace MediaStream {

// One encoded H.264 unit in buffer 0, media type "Video"; its time stamp is the stop-watch time
// of its making. Made with new (the memory manager's storage) and ended like every media.
class Media_Video : public Morvel::Media {
public:
    static constexpr const char* kType = "Video";

    // A copy of the n bytes at data.
    Media_Video(const void* data, std::uint32_t n);

private:
    ~Media_Video() override = default;
};

} // namespace MediaStream
