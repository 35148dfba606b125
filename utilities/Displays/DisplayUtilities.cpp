#include "utilities/Displays/DisplayUtilities.h"
#include "utilities/Displays/Saturate.h"

#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <set>

namespace OrvDisplayInt {

namespace {

constexpr unsigned maxDisplayNumber = 64;

// Inclusive edges of one display, wide enough that no sum of ints overflows.
struct Edges {
    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;
};

Edges edgesOf(const DisplayProperties& d)
{
    return Edges{d.x, d.y, int64_t{d.x} + d.width - 1, int64_t{d.y} + d.height - 1};
}

// The display's number: the part of the key after its last "." (the whole key without one), read
// by the settings' number parser. Text that is no number reads as 0, which no display may have.
unsigned displayNumber(const std::string& key)
{
    const auto dot = key.rfind('.');
    const std::string digits = dot == std::string::npos ? key : key.substr(dot + 1);
    unsigned number = 0;
    if (!Cxx::Internal::fromString<unsigned>()(number, digits)) {
        return 0;
    }
    return number;
}

std::string position(const DisplayProperties& d)
{
    return "[ " + std::to_string(d.x) + ", " + std::to_string(d.y) + " ]";
}

void checkOrientationAndSize(const std::string& key, DisplayProperties& d)
{
    if (static_cast<unsigned>(d.orientation) >= 4) {
        LOG_WARN("Invalid Display Orientation: " << key << ".Orientation=" << orientationName(d.orientation)
                                                 << ". Will try default orientation.");
        d.orientation = DefaultOrientation;
    }
    if (static_cast<unsigned>(d.multiMode) >= 3) {
        LOG_WARN("Invalid Multi Display Mode: " << key << ".MultiMode" << d.multiMode << ". Will try default mode.");
        d.multiMode = 0;
    }
    if (d.width < 1) {
        LOG_ERROR("Validation failed. Width must be greater than zero: " << key << ".Width=" << d.width);
        throw Utilities::Exception("Width must be greater than zero:\n" + key + ".Width=" + std::to_string(d.width));
    }
    if (d.height < 1) {
        LOG_ERROR("Validation failed. Height must be greater than zero: " << key << ".Height=" << d.height);
        throw Utilities::Exception("Height must be greater than zero:\n" + key + ".Height=" + std::to_string(d.height));
    }
}

void checkAspect(const std::string& key, const DisplayProperties& d)
{
    const bool portrait = d.orientation == Orientation90 || d.orientation == Orientation270;
    if (portrait && d.height < d.width) {
        LOG_ERROR("Validation failed. Height must be greater than width when orientation is Portrait or Portrait "
                  "(flipped) for "
                  << key);
        throw Utilities::Exception(
            "Height must be greater than width when orientation is Portrait or Portrait (flipped):\n" + key);
    }
    if (!portrait && d.width < d.height) {
        LOG_ERROR("Validation failed. Width must be greater than height when orientation is Landscape or Landscape "
                  "(flipped) for "
                  << key);
        throw Utilities::Exception(
            "Width must be greater than height when orientation is Landscape or Landscape (flipped):\n" + key);
    }
}

// Overlap needs more than one shared column and row; adjacency needs the next column (or row) and
// at least one shared row (or column).
bool checkPair(const std::string& keyA, const DisplayProperties& a, const std::string& keyB, const DisplayProperties& b)
{
    const Edges ea = edgesOf(a);
    const Edges eb = edgesOf(b);
    const bool columnsOverlap = std::max(ea.left, eb.left) < std::min(ea.right, eb.right);
    const bool rowsOverlap = std::max(ea.top, eb.top) < std::min(ea.bottom, eb.bottom);
    if (columnsOverlap && rowsOverlap) {
        LOG_ERROR("Validation failed. Invalid display positions. Displays at " << position(a) << " and " << position(b)
                                                                               << " overlap.");
        throw Utilities::Exception("The following displays overlap:\n" + keyA + "\n" + keyB);
    }
    const bool sideBySide = eb.left == ea.right + 1 || ea.left == eb.left + b.width;
    if (sideBySide) {
        return std::max(ea.top, eb.top) <= std::min(ea.bottom, eb.bottom);
    }
    const bool stacked = eb.top == ea.bottom + 1 || ea.top == eb.top + b.height;
    return stacked && std::max(ea.left, eb.left) <= std::min(ea.right, eb.right);
}

} // namespace

Utilities::Geometry::Rectangle DisplayUtilities::convertDisplayToRect(const DisplayProperties& display)
{
    const Edges e = edgesOf(display);
    return Utilities::Geometry::Rectangle{display.x, display.y, saturate(e.right), saturate(e.bottom)};
}

Utilities::Geometry::Rectangle DisplayUtilities::getBoundingBox(const std::vector<DisplayProperties>& displays)
{
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
    for (const DisplayProperties& d : displays) {
        const Edges e = edgesOf(d);
        left = std::min(left, e.left);
        top = std::min(top, e.top);
        right = std::max(right, e.right);
        bottom = std::max(bottom, e.bottom);
    }
    return Utilities::Geometry::Rectangle{saturate(left), saturate(top), saturate(right + 1), saturate(bottom + 1)};
}

void DisplayUtilities::setDisplayPropertyField(DisplayProperties& display, const std::string& field, int value)
{
    std::string name = field;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "x") {
        display.x = value;
    } else if (name == "y") {
        display.y = value;
    } else if (name == "width") {
        display.width = value;
    } else if (name == "height") {
        display.height = value;
    } else if (name == "refreshrate") {
        display.refreshRate = value;
    } else if (name == "bitsperpixel") {
        display.bitsPerPixel = value;
    } else if (name == "orientation") {
        if (value < DefaultOrientation || value > Orientation270) {
            LOG_WARN("Invalid Display Orientation: " << value << ". Will try default orientation.");
            value = DefaultOrientation;
        }
        display.orientation = value;
    } else if (name == "multimode") {
        if (value < 0 || value > 2) {
            LOG_WARN("Invalid Multi Display Mode: " << value << ". Will try default mode.");
            value = 0;
        }
        display.multiMode = value;
    }
}

bool DisplayUtilities::validateDisplayProperties(DisplayPropertiesMap& displays)
{
    LOG_DEBUG("Validating displays: " << displays);
    if (displays.empty()) {
        throw Utilities::Exception("No display properties found.");
    }
    std::set<unsigned> numbers;
    std::set<std::string> adjacent;
    bool displayAtOrigin = false;
    for (auto it = displays.begin(); it != displays.end(); ++it) {
        const std::string& key = it->first;
        DisplayProperties& display = it->second;
        const unsigned number = displayNumber(key);
        if (number < 1 || number > maxDisplayNumber) {
            LOG_ERROR("Validation failed. Invalid Display ID: " << key);
            throw Utilities::Exception("Invalid Display ID given:\n" + key);
        }
        if (!numbers.insert(number).second) {
            LOG_ERROR("Validation failed. Duplicate Display ID found: " << key);
            throw Utilities::Exception("Duplicate Display ID found:\n" + key);
        }
        checkOrientationAndSize(key, display);
        if (display.x == 0 && display.y == 0) {
            displayAtOrigin = true;
        }
        checkAspect(key, display);
        for (auto other = std::next(it); other != displays.end(); ++other) {
            if (checkPair(key, display, other->first, other->second)) {
                adjacent.insert(key);
                adjacent.insert(other->first);
            }
        }
    }
    if (!displayAtOrigin) {
        LOG_ERROR("Validation failed. No display found at the origin (X=0, Y=0).");
        throw Utilities::Exception("No display found at the origin ( X = 0, Y = 0 ).");
    }
    if (*numbers.rbegin() != displays.size()) {
        LOG_ERROR("Validation failed. Display numbers must start at 1 and be sequentially numbered.");
        throw Utilities::Exception("Display numbers must start at 1 and be sequentially numbered.");
    }
    if (displays.size() == 1 || adjacent.size() == displays.size()) {
        return true;
    }
    LOG_ERROR("Validation failed. At least one display is not adjacent to another display.");
    throw Utilities::Exception("All displays must be adjacent to at least one other display.");
}

} // namespace OrvDisplayInt
