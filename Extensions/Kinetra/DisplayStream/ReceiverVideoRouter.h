#pragma once

#include "core/LegacyProtocol/ImageCodec.h"
#include "core/LegacyProtocol/Receiver/Services/ReceiverRouters.h"

#include <cstdint>
#include <vector>

namespace DisplayStream {

class DisplayStreamPipelineManager;

// Turns the sender's legacy image callbacks into units for the pipeline manager's decode sink,
// and its cursor callbacks into the compositor's local cursor. Every unit carries the low byte of
// its codec's registry key and a little-endian update header: a 20-byte region record (byte 0 = 0,
// x, y, width, height as signed 32-bit values at bytes 4..19) or the 32-byte record that ends an
// update (byte 0 = 1 and, at bytes 24..31, the low 32 bits of the steady clock's nanoseconds read
// as a signed value and widened to 64 bits).
//
// A copy travels as a unit of the "Move" pseudo-codec over the destination rectangle, its payload
// the six values as the decoder reads them: destination x, destination y, width, height, source
// x, source y (signed 16-bit little-endian). Every image update is taken as encoded with the codec
// agreed at construction, whatever codec it names.
//
// Threads: the receiver service's frame thread, one call at a time (ReceiverRouters.h); the
// manager outlives the router. Failures of the sink or the compositor pass out to the service.
class ReceiverVideoRouter : public IReceiverVideoRouter {
public:
    ReceiverVideoRouter(DisplayStreamPipelineManager& manager, LegacyProtocol::ImageCodec codec);

    void beginImageUpdate() override;
    void putImageUpdate(LegacyProtocol::ImageCodec codec, short x, short y, short width, short height,
                        const std::vector<unsigned char>& data) override;
    void putCopy(short sourceX, short sourceY, short width, short height, short destinationX,
                 short destinationY) override;
    void endImageUpdate(int pieceCount) override;
    void changeDisplayResolution(const LegacyProtocol::DisplaySize& size) override;
    void setCursorShape(const LegacyProtocol::ICursorShapeData& shape) override;
    void setCursorPosition(short x, short y) override;
    void lensEnabled() override;
    void lensDisabled() override;
    void lensViewport(const std::vector<LegacyProtocol::LensViewport>& viewports) override;

    // The registry key of a legacy codec (name, 8-bit, 4:4:4, lossless for RAW and JPEGLS1) and
    // of the "Move" pseudo-codec.
    static std::uint64_t codecId(LegacyProtocol::ImageCodec codec);
    static std::uint64_t moveCodecId();
    LegacyProtocol::ImageCodec codec() const { return m_codec; }

private:
    DisplayStreamPipelineManager& m_manager;
    std::uint64_t m_moveCodecId;
    std::uint64_t m_codecId;
    LegacyProtocol::ImageCodec m_codec;
};

} // namespace DisplayStream
