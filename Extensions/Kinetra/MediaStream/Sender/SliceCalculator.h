#pragma once

#include "utilities/Rendering/ICompositor.h"

#include <cstdint>
#include <map>
#include <vector>

// Turns the sender's display layout (one SourceInfo per display) into the slices of the common
// picture sent with MediaStream video: every slice moved into positive space, and the rightmost
// and bottommost slices stretched so that the slices tile the bounding box the receiver's
// reassembler expects. The bounds start at the origin, so a layout wholly at positive
// coordinates keeps its offset.
//
// Made fresh for each start of the streams: addSlice once per display, then calculate once (it
// moves the stored slices; a second call would move them again). No lock; one thread.
class SliceCalculator {
public:
    using SliceData = std::map<std::uint16_t, SourceInfo>;

    void addSlice(SourceInfo info);
    // Throws Utilities::Exception "SliceCalculator::calculate - No Slices supplied" when empty.
    SliceData calculate();

private:
    // An entry with the same 16-bit key is replaced; the bounds keep what it added.
    void insertDisplayInfo(SourceInfo info);
    void adjustScreensToPostiveSpace();
    void adjustScreensToLegacyReassembler();
    std::vector<SourceInfo> toVector() const;

    SliceData m_slices;
    int m_minLeft = 0;
    int m_minTop = 0;
    int m_maxRight = 0;
    int m_maxBottom = 0;
};
