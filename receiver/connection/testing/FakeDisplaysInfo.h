#pragma once

#include "utilities/Displays/testing/FakeDisplaysInfo.h"

#include <string>

// Local display information from a fixed list: the active physical displays in index order. A
// display listed as vanished is counted but fails when its properties are asked, as one that was
// unplugged between the two questions.
class VanishingDisplaysInfo : public OrvDisplayInt::Testing::FakeDisplaysInfo {
public:
    explicit VanishingDisplaysInfo(OrvDisplayInt::Displays displays, int vanished = -1)
        : FakeDisplaysInfo(std::move(displays)), m_vanished(vanished)
    {
    }
    OrvDisplayInt::DisplayProperties getActivePhysicalDisplayProperties(unsigned long index) override
    {
        if (m_vanished >= 0 && index == static_cast<unsigned long>(m_vanished)) {
            throw OrvDisplayInt::DisplaysException("No active display " + std::to_string(index));
        }
        return FakeDisplaysInfo::getActivePhysicalDisplayProperties(index);
    }

private:
    int m_vanished;
};
