#pragma once

#include "Extensions/Kinetra/VideoComponents/BuiltInComponents.h"

#include <vector>

// The encoders the library brings, in the order that gives them their ids: "TavixEncoders" (the
// legacy image codecs). A new built-in encoder enters here.
std::vector<BuiltInComponents::EncoderMaker> builtInEncoders();
