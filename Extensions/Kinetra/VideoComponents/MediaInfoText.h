#pragma once

#include "video/Frames/MediaInfo.h"

#include <ostream>

// "[layout,bits,media]" with the enum texts and no blanks, as the pipeline's log lines show a
// frame format.
std::wostream& operator<<(std::wostream& stream, const MediaInfo& media);
