#pragma once

#include <string>

// How many image requests a protocol client keeps outstanding at its sender, from the
// "MaxImageUpdateRequests" text. Each request is a call to the sender and a frame in flight; more
// than the bound only fill the decode queue, so a larger setting is a mistake and is cut to the
// bound with a warning. Text that is not a number counts as 0. Any thread.
class ImageRequestLimit {
public:
    static constexpr unsigned kMaxRequests = 64;

    static unsigned fromSetting(const std::string& text);
};
