#pragma once

#include "Extensions/Kinetra/VideoComponents/StreamTypes.h"

#include "utilities/Geometry/Geometry.h"

// Turning a stream resolution and an aspect ratio into a pixel size. Ratios are width / height
// in single precision; the width always belongs to a 16:9 picture of the resolution's lines and
// another ratio changes the height only (1080p at 4:3 is 1920 x 1440).

// The table's ratio matching the size exactly, else SA_Source.
StreamAspectRatio calculateRatio(const Utilities::Geometry::SizeT<float>& size);
// The table's ratio; 0 for SA_Source and SA_Custom, which have none.
float calculateRatio(const StreamAspectRatio& ratio);
// Throws "Invalid resolution ratio supplied" for SA_Source and SA_Custom.
Utilities::Geometry::SizeT<unsigned int> calculateSize(StreamResolution resolution, StreamAspectRatio ratio);
// Throws "Invalid resolution supplied" for SR_Source and SR_Custom, and "Invalid resolution ratio
// supplied" for a ratio that is not a positive number or gives a height beyond kMaxStreamSide.
Utilities::Geometry::SizeT<unsigned int> calculateSize(StreamResolution resolution, float ratio);

// The longest side a computed stream size may have, as the custom size settings allow.
constexpr unsigned int kMaxStreamSide = 20000;
