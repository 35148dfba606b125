// Unmarshals the VideoStream structures a sender sends from arbitrary bytes and translates what
// was read into domain records. The first byte picks the structure.

#include "Extensions/Kinetra/VideoStream/VideoStreamTranslations.h"

#include <CursorSourceIce.h>
#include <ExperienceAutomationIce.h>
#include <VideoStreamSourceIce.h>

#include <Ice/Ice.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

Ice::CommunicatorPtr communicator()
{
    static Ice::CommunicatorPtr instance = Ice::initialize();
    return instance;
}

template <typename T> T readOne(Ice::InputStream& in)
{
    T value;
    in.read(value);
    return value;
}

// The structures that carry proxies are left out: Ice decodes proxies itself (see the legacy
// protocol's fuzzer), so only what this module's own types add is exercised here.
void decode(std::uint8_t kind, Ice::InputStream& in)
{
    switch (kind % 7) {
    case 0:
        VideoStreamTranslations::translate(readOne<VideoStream::StreamInfo>(in));
        break;
    case 1:
        VideoStreamTranslations::translate(readOne<VideoStream::SourceInfo>(in));
        break;
    case 2:
        VideoStreamTranslations::translate(readOne<VideoStream::CodecDataSeq>(in));
        break;
    case 3:
        VideoStreamTranslations::translate(readOne<VideoStream::EncodeConfigurationSeq>(in));
        break;
    case 4:
        readOne<VideoStream::CodecIdSeq>(in);
        break;
    case 5:
        VideoStreamTranslations::translate(readOne<VideoStream::ExperienceConfiguration>(in));
        break;
    default: {
        readOne<VideoStream::CursorShape>(in);
        const VideoStream::ByteSeq image = readOne<VideoStream::ByteSeq>(in);
        const std::vector<Ice::Byte> copy(image.begin(), image.end());
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::vector<Ice::Byte> bytes(data + 1, data + size);
    Ice::InputStream in(communicator(), bytes);
    try {
        decode(data[0], in);
    } catch (const Ice::LocalException&) {
        // A malformed message is refused by the unmarshaller: that is the expected outcome.
    }
    return 0;
}
