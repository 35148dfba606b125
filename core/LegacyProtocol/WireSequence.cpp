/*
 * Peeks at a sequence's count and compares its least size with the bytes left.
 */
#include "core/LegacyProtocol/WireSequence.h"

#include "utilities/Log/LogStream.h"

#include <Ice/LocalException.h>

#include <cstdint>
#include <sstream>

namespace LegacyProtocol {

void checkAnnouncedCount(Ice::InputStream* stream, int minimumElementSize)
{
    const auto start = stream->i;
    const Ice::Int count = stream->readSize();
    const std::int64_t left = stream->b.end() - stream->i;
    // Rewound so that the caller's own read meets the count again.
    stream->i = start;
    // Widened before multiplying: 1073741824 elements of 4 bytes need 4294967296, which would wrap
    // to 0 in 32 bits.
    const std::int64_t needed = static_cast<std::int64_t>(count) * minimumElementSize;
    if (needed > left) {
        std::ostringstream text;
        text << "sequence announces " << count << " elements of at least " << minimumElementSize
             << " bytes each, but only " << left << " bytes are left in the message";
        LOG_ERROR("protocol error: " << text.str());
        throw Ice::UnmarshalOutOfBoundsException(__FILE__, __LINE__, text.str());
    }
}

} // namespace LegacyProtocol
