#pragma once

#include "Region.h"

namespace Utilities {

// Owns one region inside itself: initialised empty on construction, its storage released on
// destruction. Not copyable; use from one thread at a time (the region functions lock).
class RegionHolder {
public:
    RegionHolder() { PrivateRegionAccess::init(&m_region, nullptr, 0); }
    explicit RegionHolder(_Box box) { PrivateRegionAccess::init(&m_region, &box, 0); }
    ~RegionHolder() { PrivateRegionAccess::uninit(&m_region); }
    RegionHolder(const RegionHolder&) = delete;
    RegionHolder& operator=(const RegionHolder&) = delete;

    _Region* get() { return &m_region; }

private:
    _Region m_region;
};

} // namespace Utilities
