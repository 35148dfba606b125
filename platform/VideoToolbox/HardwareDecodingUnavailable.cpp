#include "HardwareDecoding.h"

// The backend for builds whose FFmpeg has no platform hardware decoder: nothing is available,
// so the H.264 decoder takes its software path.
namespace Platform {
namespace VideoToolbox {

bool hardwareDecodingAvailable()
{
    return false;
}

const char* hardwareDeviceTypeName()
{
    return "videotoolbox";
}

CoreVideo::PixelBufferRef retainDecodedBuffer(void*)
{
    return nullptr;
}

} // namespace VideoToolbox
} // namespace Platform
