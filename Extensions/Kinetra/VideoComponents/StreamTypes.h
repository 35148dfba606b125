#pragma once

#include "utilities/EnumParser.h"

#include <cstdint>

// The wanted size and shape of a captured stream, carried by the image processor configuration.
// Resolutions other than the first two are the stream's line count.
CXX_ENUM_CLASS(StreamResolution, std::int32_t, SR_Source, SR_Custom, SR_144p = 144, SR_240p = 240, SR_360p = 360,
               SR_480p = 480, SR_720p = 720, SR_1080p = 1080, SR_1440p = 1440, SR_2160p = 2160, SR_2880p = 2880,
               SR_3160p = 3160, SR_4320p = 4320)
CXX_ENUM_CLASS(StreamAspectRatio, std::int32_t, SA_Source, SA_Custom, SA_4x3, SA_16x9, SA_16x10, SA_21x9)
