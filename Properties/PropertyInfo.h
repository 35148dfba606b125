#pragma once

#include "PropertyState.h"

#include <cstdint>
#include <string>

// Everything a caller supplies when it registers a property. The framework reads name, value,
// isMutable and state; the rest is carried untouched and handed back by getPropertyInfo.
struct PropertyInfo {
    std::string name;
    // The initial value, which also becomes the default.
    std::string value;
    bool isMutable = true;
    PropertyState state;
    std::string description;
    std::string auxText1;
    std::string auxText2;
    // 2 free text, 3 a boolean ("1"/"0"), 4 one choice of options, 6 an integer in the range of
    // options; 0 when not given.
    std::int32_t kind = 0;
    // Choices separated by ";" (a trailing ";" allowed), or "minimum;maximum".
    std::string options;
};
