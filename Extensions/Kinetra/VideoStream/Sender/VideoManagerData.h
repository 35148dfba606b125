#pragma once

#include <memory>

namespace Pipeline {
class IVideoSource;
class VideoSourceManager;
} // namespace Pipeline

// What the controller hands each source object and its pipeline control: the capture source, its
// id in the manager and the manager. A plain value.
struct VideoManagerData {
    std::shared_ptr<Pipeline::IVideoSource> source;
    unsigned short id = 0;
    std::shared_ptr<Pipeline::VideoSourceManager> manager;
};
