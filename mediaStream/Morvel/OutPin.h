#pragma once

#include "mediaStream/Morvel/MorvelFwd.h"

#include <string>
#include <vector>

// An output pin and the input pins it feeds, in connection order. Guarded by the framework mutex.
class OutPin {
public:
    OutPin(const std::string& name, const std::string& type, OutGroup* group) : m_name(name), m_type(type), m_group(group) {}

    std::string m_name;
    std::string m_type;
    std::vector<InPin*> m_consumers;
    OutGroup* m_group;
};
