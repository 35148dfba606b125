#pragma once

#include "mediaStream/Crell/RingBuffer.h"
#include "mediaStream/Morvel/MorvelFwd.h"

#include <string>

// An input pin: one slot per stage of its group (null while empty) and its source. Guarded by the
// framework mutex.
class InPin {
public:
    InPin(const std::string& name, const std::string& type, InGroup* group) : m_name(name), m_type(type), m_group(group)
    {
    }

    std::string m_name;
    // Empty accepts every media type.
    std::string m_type;
    Crell::RingBuffer<Morvel::Media*> m_slots;
    OutPin* m_source = nullptr;
    InGroup* m_group;
};
