#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

// One key of the key code map: its name, its remote index (the number a direct key event carries)
// and its code in each native system, indexed by KeyboardCodeMap::SystemMaps; -1 where the key
// does not exist in a system. A plain value, copied freely.
struct KeyCodeInfo {
    std::string name;
    int32_t remoteIndex = -1;
    std::array<int32_t, 3> codes{{-1, -1, -1}};

    bool operator==(const KeyCodeInfo& other) const
    {
        return name == other.name && remoteIndex == other.remoteIndex && codes == other.codes;
    }
    bool operator!=(const KeyCodeInfo& other) const { return !(*this == other); }
};

// One row in the override file's syntax, {"Key_A",27,30,38,0}, without the line feed.
std::ostream& operator<<(std::ostream& stream, const KeyCodeInfo& info);
