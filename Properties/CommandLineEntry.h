#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One row of an option table.
struct CommandLineEntry {
    // The property the option sets.
    std::string key;
    std::string defaultValue;
    // The exact argument texts that select the row.
    std::vector<std::string> aliases;
    // 0: a flag; N > 0: exactly N arguments; negative: every following argument that is neither an
    // option nor a property assignment.
    std::int32_t argumentCount = 0;
};
