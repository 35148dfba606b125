#pragma once

#include "ImagePlane.h"

// A cursor image with a 1-bit AND mask. For a monochrome cursor the XOR plane is a 1-bit XOR mask,
// for a masked colour cursor it is the 32-bit colour image. Planes are read, never kept; either
// may be null (refused by the painter).
struct DoubleMaskImage {
    int width = 0;
    int height = 0;
    const ImagePlane* andMask = nullptr;
    const ImagePlane* xorMask = nullptr;
};
