#pragma once

#include "platform/CoreVideo/PixelBuffer.h"

// The platform's hardware video decoding as FFmpeg's decoder reaches it: whether it can be used
// in this process, the FFmpeg device type name that selects it, and the platform pixel buffer a
// hardware-decoded picture carries. On a platform without it the decoder stays in software mode.
//
// Any thread; no state.
namespace Platform {
namespace VideoToolbox {

// False when this build or machine has no hardware decoder for FFmpeg to use.
bool hardwareDecodingAvailable();
// FFmpeg's hardware device type name for the platform decoder.
const char* hardwareDeviceTypeName();
// A shared reference to the pixel buffer behind a hardware picture's buffer handle (FFmpeg's
// fourth data plane); empty when the handle is not one of ours or there is no hardware decoder.
CoreVideo::PixelBufferRef retainDecodedBuffer(void* hardwareBuffer);

} // namespace VideoToolbox
} // namespace Platform
