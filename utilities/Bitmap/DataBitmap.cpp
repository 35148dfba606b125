#include "DataBitmap.h"

#include <algorithm>
#include <cstddef>

namespace Utilities {

DataBitmap::DataBitmap(int width, int height)
    : Bitmap(std::max(width, 0), std::max(height, 0), 32, nullptr),
      m_pixels(new unsigned char[static_cast<std::size_t>(std::max(width, 0)) *
                                 static_cast<std::size_t>(std::max(height, 0)) * 4]())
{
    bits = m_pixels.get();
}

DataBitmap::~DataBitmap() = default;

} // namespace Utilities
