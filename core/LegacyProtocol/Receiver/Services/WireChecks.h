#pragma once

#include <ICodecIntf.h>
#include <ICursorShapeData.h>

#include <cstddef>
#include <vector>

// Checks of what a sender states against what it sends, made before anything reads the data.
// Each failure is logged at ERROR naming the field and the limit and thrown as
// Utilities::Exception with the same text. Reentrant.
namespace WireChecks {

// Width and height not negative, the images' data as long as their size and bits per pixel say
// (a 1-bit image has (width + 7) / 8 bytes a row; bits per pixel 0 means no image and no data).
void checkCursorShape(const Cursors::ICursorShapeData& shape);

// Position and size not negative, the rectangle inside the 16-bit desktop, data present for a
// non-empty rectangle, and for RAW pixels 1 to 4 whole bytes per pixel.
void checkImagePiece(OrvCodec::ImageCodec codec, int x, int y, int width, int height, std::size_t dataSize);

} // namespace WireChecks
