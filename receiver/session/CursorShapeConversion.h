#pragma once

#include "core/LegacyProtocol/LegacyProtocolTypes.h"
#include "receiver/display/CursorShapeData.h"

#include <ICursorShapeData.h>

#include <string>

namespace Receiver {

// A sender's cursor shape as the local cursor's record: hot spot and size from the shape's first
// four 16-bit fields, the record's XOR slot from the shape's second image and its AND slot from
// the first (each slot the low byte of the image's bits per pixel and its bytes), the trailing
// field -1. The two roads read the size differently: the legacy callback zero-extends it, the
// media-stream cursor plane sign-extends it, so a 0xFFFF width arrives as 65535 or as -1; either
// is refused by checkCursorShape before the record is used. Reentrant.
CursorShapeData legacyCursorShape(LegacyProtocol::ICursorShapeData shape);
CursorShapeData streamCursorShape(const Cursors::ICursorShapeData& shape);

} // namespace Receiver
