#include "mediaStream/receive/Media_Video.h"

#include "mediaStream/Crell/StopWatch.h"

namespace MediaStream {

Media_Video::Media_Video(const void* data, std::uint32_t n) : Morvel::Media(kType, sizeof(Media_Video), 1)
{
    allocBuffer(0, n);
    copyToBuffer(0, data, n);
    m_timestamp = Crell::StopWatch::getMicroSecs();
}

} // namespace MediaStream
