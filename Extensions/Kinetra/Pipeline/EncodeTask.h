#pragma once

#include "ImageUpdate.h"

namespace Pipeline {

// A pipeline's own copy of an ImageUpdate. Every copy carries its own copy of the completion
// callback, so every copy that is finished posts once. One thread at a time.
class EncodeTask {
public:
    EncodeTask() = default;
    // Copies the index, number and frame handle; takes over the callback.
    explicit EncodeTask(const ImageUpdate& update);
    EncodeTask(const EncodeTask&) = default;
    EncodeTask(EncodeTask&&) = default;
    EncodeTask& operator=(const EncodeTask&) = default;
    EncodeTask& operator=(EncodeTask&&) = default;

    // The task holds a frame.
    bool isValid() const;
    // With checkIn, this task's frame handle goes back first; then the callback runs, if any.
    void notifyFinished(bool checkIn);

    std::uint32_t capturerIndex = 0;
    std::uint64_t frameNumber = 0;
    VideoPoolCheckout frame;
    std::function<void()> onFinished;
};

} // namespace Pipeline
