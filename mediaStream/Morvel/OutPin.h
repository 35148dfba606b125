#pragma once

#include "mediaStream/Morvel/MorvelFwd.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// An output pin and the input pins it feeds, in connection order. Guarded by the framework mutex.
class OutPin {
public:
    OutPin(const std::string& name, const std::string& type, OutGroup* group)
        : m_name(name), m_type(type), m_group(group)
    {
    }
    ~OutPin() { s_removals.fetch_add(1, std::memory_order_relaxed); }
    OutPin(const OutPin&) = delete;
    OutPin& operator=(const OutPin&) = delete;

    std::string m_name;
    std::string m_type;
    std::vector<InPin*> m_consumers;
    OutGroup* m_group;

    // How many output pins were ever deleted: a pin found by name stays valid for as long as this
    // is unchanged (the workers' caches of pushed-to pins).
    static std::atomic<std::uint64_t> s_removals;
};
