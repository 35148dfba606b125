#pragma once

#include "FrameData.h"
#include "VideoFrameFwd.h"

// Converts the pixels of one frame into another frame of another 8-bit layout (BGRA, RGBA, NV12,
// YV12), or copies them when the layouts agree, on the CPU through the platform image
// primitives (BT.601, video range). Works on any frame kind through the frame interface: both
// frames are locked (in one order for every pair, so opposite conversions on two threads cannot
// deadlock) and mapped for the whole work. The work covers the source's visible size.
//
// Odd sizes: every row and column is converted. Chroma of 4:2:0 layouts covers width / 2 x
// height / 2 samples; the last column or row of an odd picture takes the nearest chroma sample
// when read and leaves chroma as it is when written.
namespace VideoFrameConversion {
namespace System {

// True when the destination now holds the source's picture; false for other bit depths,
// orientations, layout pairs, a destination smaller than the source, or any failure. Never
// throws.
bool convertFrame(IVideoFrame* source, IVideoFrame* destination);
// Same layout on both sides; mapping failures pass to the caller.
bool copyFrame(IVideoFrame* source, IVideoFrame* destination);

// Converts the area of width x height pixels at (sourceX, sourceY) of a mapped NV12 picture into
// a mapped BGRA picture at (targetX, targetY), alpha 255: the painter's drawing of a decoded frame
// into a surface. The caller has clipped the area to both pictures. An area that starts on an odd
// column or row still takes each pixel's own Cb and Cr; the aligned interior goes through the
// platform primitive in two bands, each starting on its own chroma row.
void convertNV12AreaToBGRA(const FrameData& source, int sourceX, int sourceY, FrameData& target, int targetX,
                           int targetY, int width, int height);

namespace Private {
bool NV12ToRGBA(IVideoFrame* source, IVideoFrame* destination);
bool NV12ToYU12(IVideoFrame* source, IVideoFrame* destination);
bool NV12ToBGRA(IVideoFrame* source, IVideoFrame* destination);
bool YU12ToRGBA(IVideoFrame* source, IVideoFrame* destination);
bool YU12ToNV12(IVideoFrame* source, IVideoFrame* destination);
bool YU12ToBGRA(IVideoFrame* source, IVideoFrame* destination);
bool RGBAToYU12(IVideoFrame* source, IVideoFrame* destination);
bool RGBAToNV12(IVideoFrame* source, IVideoFrame* destination);
bool RGBAToBGRA(IVideoFrame* source, IVideoFrame* destination);
bool BGRAToYU12(IVideoFrame* source, IVideoFrame* destination);
bool BGRAToNV12(IVideoFrame* source, IVideoFrame* destination);
bool BGRAToRGBA(IVideoFrame* source, IVideoFrame* destination);
} // namespace Private

} // namespace System
} // namespace VideoFrameConversion
