#pragma once

#include "mediaStream/Morvel/MorvelFwd.h"

#include <map>
#include <string>

// A named group of output pins. Guarded by the framework mutex.
class OutGroup {
public:
    OutGroup(const std::string& name, Morvel::TaskState* owner) : m_name(name), m_owner(owner) {}

    std::string m_name;
    std::map<std::string, OutPin*> m_pins;
    Morvel::TaskState* m_owner;
};
