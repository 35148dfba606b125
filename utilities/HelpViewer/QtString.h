#pragma once

#include <QString>

#include <string>

namespace Utilities {

class QtString {
public:
    // The UTF-8 bytes of text up to, not including, its first zero character.
    static std::string convertToUtf8StdString(const QString& text);
};

} // namespace Utilities
