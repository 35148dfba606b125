#pragma once

#include "utilities/EnumParser.h"

namespace LegacyProtocol {

// The image codecs of the legacy image-update protocol. The numbers are those of the wire
// (OrvCodec::ImageCodec); the text forms are what settings and logs use, e.g. a codec order
// "Tavix3 Tavix2 JPEGLS1 RAW". Tavix2 is the RERUZ block codec, Tavix3 ZaDore.
CXX_ENUM(ImageCodec, RAW, Tavix2, Tavix3, JPEGLS1)

} // namespace LegacyProtocol
