#pragma once

#include "VideoStreamProxiesFwd.h"

#include <VideoStreamSourceIce.h>

#include <map>
#include <string>

// One source the sender announced: its description as the wire carries it and the wrapper of
// the sender's source object (shared between copies, not copied).
struct DomainSourceUpdate {
    VideoStream::SourceInfo info;
    VideoStreamSourceProxyPtr source;
};

// The sender's sources by name (the decimal text of the sender's number for the source).
using DomainSourceUpdates = std::map<std::string, DomainSourceUpdate>;
