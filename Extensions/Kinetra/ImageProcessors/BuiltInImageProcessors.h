#pragma once

#include "Extensions/Kinetra/VideoComponents/BuiltInComponents.h"

#include <vector>

// The image processors the library brings, in the order that gives them their ids: "Software
// Resizer", "Software Rotator", "Software Differencer", "Software Redundilator" (the CRC block
// differencer). A new built-in processor enters here.
std::vector<BuiltInComponents::ImageProcessorMaker> builtInImageProcessors();
