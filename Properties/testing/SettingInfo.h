#pragma once

#include "Properties/PropertyInfo.h"

// A setting of a test's own property system: its name and initial value, all else default.
inline PropertyInfo settingInfo(const char* name, const char* value)
{
    PropertyInfo info;
    info.name = name;
    info.value = value;
    return info;
}
