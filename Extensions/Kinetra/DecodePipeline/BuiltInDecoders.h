#pragma once

#include "Extensions/Kinetra/VideoComponents/BuiltInComponents.h"

#include <vector>

// The decoders the library brings, in the order that gives them their ids: "TavixDecoders" (the
// legacy image codecs) then "FFMPEGDecoder" (H.264). A new built-in decoder enters here.
std::vector<BuiltInComponents::DecoderMaker> builtInDecoders();
