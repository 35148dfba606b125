#pragma once

#include "utilities/EnumOptions.h"
#include "utilities/EnumParser.h"

#include <cstdint>

// The enumerations every frame description is made of. Their declaration texts are what the enum
// parser prints and reads, so names and order are part of the format exchanged with the video
// extension.

CXX_ENUM_CLASS(PixelLayout, std::int32_t, BGRA, RGBA, NV12, YV12, YUY2, AYUV, ByteArray, Unknown, Any)
CXX_ENUM_CLASS(ComponentBits, std::int32_t, Bits_8, Bits_10, Bits_12, Bits_16, Unknown, Any)
CXX_ENUM_CLASS(MediaId, std::int32_t, D3D11Media, D3D10Media, D3D9Media, RawMedia, CudaMedia, PixmapMedia, OpenGLMedia,
               CVMedia, Unknown, Any)
CXX_ENUM_CLASS(FrameOrientation, std::int32_t, Default, Rotated90, Rotated180, Rotated270)

// The plane of a frame: Y is the first plane (luma, or the whole image of a packed layout); NV12's
// interleaved chroma plane is addressed as U.
enum class PlanarChannels : std::int32_t { Y = 0, U = 1, V = 2 };

enum class BindFlag : std::int32_t { None = 0 };

// How a frame or a blockmap is mapped: Read needs the current content, Write need not fetch it.
enum class MapMode : std::int32_t { Read = 0, Write = 1, ReadWrite = 2 };

enum class MemoryType : std::int32_t { SystemMemory = 0, GpuMemory = 1 };

inline Cxx::EnumOptions<MapMode> operator|(MapMode a, MapMode b)
{
    return Cxx::EnumOptions<MapMode>{a, b};
}

inline Cxx::EnumOptions<PixelLayout> operator|(PixelLayout a, PixelLayout b)
{
    return Cxx::EnumOptions<PixelLayout>{a, b};
}
