#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace Receiver {
namespace Testing {

// The whole content of a file, byte for byte; empty when it cannot be read.
inline std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void writeAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace Testing
} // namespace Receiver
