#include "Bitmap.h"

namespace Utilities {

Bitmap::~Bitmap() = default;

void Bitmap::bltRegionFromDisplay(_Region*) {}

void Bitmap::initializeRendering() {}

std::shared_ptr<BitmapBits> Bitmap::getBitmapBits()
{
    return std::make_shared<BitmapBits>(*this);
}

BitmapBits::~BitmapBits() = default;

} // namespace Utilities
