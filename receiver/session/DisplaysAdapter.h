#pragma once

#include "core/LegacyProtocol/LegacyProtocolTypes.h"

#include <ISenderDisplayIntf.h>

#include <vector>

namespace OrvDisplay {

// Turns the receiver's display records into the records of the sender's display interface, in
// input order; members beyond the nine the wire carries are dropped. An orientation or mode
// outside the wire's enumeration is sent as the default, with the record otherwise unchanged.
template <typename In, typename Out> class DisplaysAdapter {
public:
    // Appends one record per input record; earlier contents stay.
    void copyData(const std::vector<In>& displays);
    const std::vector<Out>& data() const { return m_displays; }

private:
    std::vector<Out> m_displays;
};

template <>
inline void DisplaysAdapter<LegacyProtocol::DisplayProperties, OrvDisplay::DisplayProperties>::copyData(
    const std::vector<LegacyProtocol::DisplayProperties>& displays)
{
    for (const auto& in : displays) {
        OrvDisplay::DisplayProperties out;
        out.x = in.x;
        out.y = in.y;
        out.width = in.width;
        out.height = in.height;
        out.orientation =
            (in.orientation >= OrvDisplay::DefaultOrientation && in.orientation <= OrvDisplay::Orientation270)
                ? static_cast<OrvDisplay::DisplayOrientation>(in.orientation)
                : OrvDisplay::DefaultOrientation;
        out.multiDisplayMode = (in.multiDisplayMode >= OrvDisplay::DefaultMultiDisplay &&
                                in.multiDisplayMode <= OrvDisplay::MultiDisplayOption2)
                                   ? static_cast<OrvDisplay::MultiDisplayMode>(in.multiDisplayMode)
                                   : OrvDisplay::DefaultMultiDisplay;
        out.bitsPerPixel = in.bitsPerPixel;
        out.refreshRate = in.refreshRate;
        out.active = in.active;
        m_displays.push_back(out);
    }
}

} // namespace OrvDisplay
