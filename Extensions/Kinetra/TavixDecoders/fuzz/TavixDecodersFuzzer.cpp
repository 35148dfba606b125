// Arbitrary unit streams for the built-in decoder. Input: one byte choosing the codec (RAW,
// Tavix2, Tavix3, JPEGLS1 by its value modulo 4), then units, each a byte of flags (bit 0: move
// unit, bit 1: last of the frame), a byte giving the control record's length (at most 32), the
// record, a 16-bit little-endian payload length and the payload. A 96x64 frame.
#include "Extensions/Kinetra/TavixDecoders/TavixDecoders.h"
#include "Extensions/Kinetra/TavixDecoders/testing/TavixUnits.h"

#include "utilities/Log/LogStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        g_logger.setLevel(Utilities::Log::FATAL);
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    static std::unique_ptr<TavixDecoders> decoders[4];
    const int codec = data[0] % 4;
    if (!decoders[codec])
        decoders[codec] = std::make_unique<TavixDecoders>(TavixTesting::config(static_cast<ImageCodec>(codec), 96, 64));
    TavixDecoders& decoder = *decoders[codec];
    std::size_t at = 1;
    bool ended = false;
    while (at + 2 <= size) {
        const std::uint8_t flags = data[at];
        const std::size_t recordLength = data[at + 1] > 32 ? 32 : data[at + 1];
        at += 2;
        if (at + recordLength + 2 > size)
            break;
        DecoderData unit;
        unit.codec = (flags & 1) ? TavixDecoders::moveCodecId() : static_cast<std::uint8_t>(codec + 1);
        unit.sideData.assign(data + at, data + at + recordLength);
        at += recordLength;
        std::size_t payloadLength = data[at] | (std::size_t(data[at + 1]) << 8);
        at += 2;
        if (payloadLength > size - at)
            payloadLength = size - at;
        unit.data.assign(data + at, data + at + payloadLength);
        at += payloadLength;
        if (flags & 2) {
            unit.sideData.resize(32, 0);
            unit.sideData[0] = 1;
        }
        ended = flags & 2;
        try {
            decoder.decode(std::move(unit), DecodeMode::Normal);
        } catch (const std::exception&) {
        }
    }
    if (!ended) {
        DecoderData end;
        end.sideData.assign(32, 0);
        end.sideData[0] = 1;
        try {
            decoder.decode(std::move(end), DecodeMode::Normal);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
