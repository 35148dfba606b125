#pragma once

#include "Extensions/Kinetra/VideoProtocol/VideoStream/Protocol/CursorShapeData.h"
#include "core/LegacyProtocol/LegacyProtocolTypes.h"

#include <cstdint>

namespace Pipeline {

// A cursor shape as the legacy cursor record, with a fixed crosshair (the overflow cursor) in
// place of shapes too large to send. Any thread; the overflow cursor is built once per process.
class VideoTranslations {
public:
    // Bytes the record's fixed part counts for in the size limit.
    static constexpr std::uint64_t kFixedRecordBytes = 144;

    // The overflow cursor when maxSize is not 0 and the planes and fixed part exceed it; otherwise
    // the shape with its planes moved out, as RAW images.
    static LegacyProtocol::ICursorShapeData translate(CursorShapeData shape, std::uint32_t maxSize);
    static const LegacyProtocol::ICursorShapeData& overflowCursor();

private:
    static LegacyProtocol::ICursorShapeData setupOverflowCursor();
};

} // namespace Pipeline
