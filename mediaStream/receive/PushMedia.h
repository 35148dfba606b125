#pragma once

#include "mediaStream/Morvel/Media.h"
#include "mediaStream/Morvel/Output.h"

#include <string>

namespace MediaStream {

// Pushes a media the task holds one usage of, and ends that usage, also when the push is refused.
inline void pushAndRelease(Morvel::Output& output, const std::string& group, const std::string& pin,
                           Morvel::Media* media)
{
    try {
        output.push(group, pin, media);
    } catch (...) {
        Morvel::endMediaUsage(media);
        throw;
    }
    Morvel::endMediaUsage(media);
}

} // namespace MediaStream
