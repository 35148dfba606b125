#pragma once

#include "utilities/Exception.h"

#include <cstdint>
#include <string>
#include <vector>

// The receiver's own displays as the display requests see them: position and size in the local
// desktop's coordinates (pixels), rotation and mode as the sender's display records number them.
namespace OrvDisplayInt {

struct DisplayProperties {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // 0..3: none, 90, 180, 270 degrees.
    std::int32_t orientation = 0;
    // 0..2.
    std::int32_t multiDisplayMode = 0;
    std::int32_t bitsPerPixel = 0;
    std::int32_t refreshRate = 0;
    bool active = false;
};

using Displays = std::vector<DisplayProperties>;

// The local display information cannot answer (a display that went away, for one).
class DisplaysException : public Utilities::Exception {
public:
    explicit DisplaysException(const std::string& text) : Utilities::Exception(text) {}
};

// The local display information: the active physical displays by index. A fresh one is made for
// each question, as the displays may change between two. Any thread; throws DisplaysException
// for an index that is no longer valid.
class IDisplaysInfo {
public:
    virtual ~IDisplaysInfo() = default;
    virtual int getActivePhysicalDisplayCount() const = 0;
    virtual DisplayProperties getActivePhysicalDisplayProperties(int index) const = 0;
};

} // namespace OrvDisplayInt
