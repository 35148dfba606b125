#pragma once

#include "receiver/connection/LocalDisplays.h"

#include <memory>
#include <string>

// Local display information from a fixed list: the active physical displays in index order. A
// display listed as vanished is counted but fails when its properties are asked, as one that was
// unplugged between the two questions.
class FakeDisplaysInfo : public OrvDisplayInt::IDisplaysInfo {
public:
    explicit FakeDisplaysInfo(OrvDisplayInt::Displays displays, int vanished = -1)
        : m_displays(std::move(displays)), m_vanished(vanished)
    {
    }
    int getActivePhysicalDisplayCount() const override { return static_cast<int>(m_displays.size()); }
    OrvDisplayInt::DisplayProperties getActivePhysicalDisplayProperties(int index) const override
    {
        if (index < 0 || index >= static_cast<int>(m_displays.size()) || index == m_vanished) {
            throw OrvDisplayInt::DisplaysException("No active display " + std::to_string(index));
        }
        return m_displays[static_cast<std::size_t>(index)];
    }

private:
    OrvDisplayInt::Displays m_displays;
    int m_vanished;
};
