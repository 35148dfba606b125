#pragma once

#include "ImagePlane.h"

// A full-colour cursor image: 32-bit pixels with their own alpha. The plane is read, never kept;
// it belongs to the cursor shape and may be null (refused by the painter).
struct SingleMaskImage {
    int width = 0;
    int height = 0;
    const ImagePlane* image = nullptr;
};
