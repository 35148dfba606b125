#pragma once

#include <mutex>

class VideoStreamSource;

// How a pipeline control reaches the source object that made it: an Ice call still running on the
// control may outlast the source object, which clears the link as it goes.
struct SenderSourceLink {
    std::mutex mutex;
    VideoStreamSource* source = nullptr;
};
