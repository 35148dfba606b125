#pragma once

#include "utilities/EnumOptions.h"

// The roles an extension can serve, as flag bits: the receiving side and the sending side.
enum class ExtensionMode : unsigned { Client = 1, Service = 2 };

// The bitwise OR of the set's members, as the extension contract passes a mode set.
inline unsigned modeBits(const Cxx::EnumOptions<ExtensionMode>& modes)
{
    unsigned bits = 0;
    for (ExtensionMode mode : modes.values()) {
        bits |= static_cast<unsigned>(mode);
    }
    return bits;
}
