#pragma once

#include "receiver/connection/IDisplayRequestSession.h"
#include "utilities/Displays/DisplaysException.h"
#include "utilities/Displays/IDisplaysInfo.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace Receiver {

// The session's requests that shape the sender's desktop and its quality-for-speed trade: the
// display layout (display by display, falling back to one size covering them), the local
// displays inside a rectangle, the experience mode and the three experience values. The session's
// operations of the same names forward here.
//
// Every request is a two-way call that blocks its caller's thread until the sender answers, or
// for kPersonsActionBound at the most: they are made on a person's action on the UI thread. The
// sender's refusals of a layout or size that the caller must see ("not authorized", and "not
// supported" of the single size) are passed on as the sender's exceptions, everything else is
// logged. No lock: the two flags are single atomics.
class DisplayRequests {
public:
    using DisplaysInfoFactory = std::function<std::shared_ptr<OrvDisplayInt::IDisplaysInfo>()>;

    DisplayRequests(IDisplayRequestSession& session, DisplaysInfoFactory displaysInfo);

    void enableMatchReceiverResolution() { m_matchResolution = true; }
    void disableMatchReceiverResolution() { m_matchResolution = false; }
    bool isMatchReceiverResolutionEnabled() const { return m_matchResolution; }
    bool isMatchReceiverPhysicalDisplaysEnabled() const { return true; }

    // The active local displays wholly inside the rectangle (edges may touch), in index order;
    // empty when the display information fails.
    OrvDisplayInt::Displays getInternalDisplays(int x, int y, int width, int height);
    void addActivePhysicalDisplaysInWindow(OrvDisplayInt::Displays& displays, int x, int y, int width, int height);
    void addActivePhysicalDisplay(int index, OrvDisplayInt::Displays& displays);

    // Throws Sender::DisplayResolutionNotAuthorizedException from either request, and
    // Sender::DisplayResolutionNotSupportedException from the single-size fallback.
    void setDisplayResolution(const OrvDisplayInt::Displays& displays);
    // The size of the displays' bounding box taken with the origin (the view anchors the sender's
    // desktop there); throws the sender's two refusals.
    void setDisplayProperties(const OrvDisplayInt::Displays& displays);

    // "FixedImageQuality", "AdjustImageQuality" or "AdjustBandwidth", exactly.
    void setExperienceMode(const QString& mode);
    bool isExperienceModeSupported() const { return m_experienceModeSupported; }
    void setMinimumImageQuality(int quality);
    void setMinimumUpdateRate(int rate);
    void setDesiredBandwidth(int bandwidth);

private:
    void setDisplayProperties(const OrvDisplayInt::Displays& displays, std::chrono::steady_clock::time_point deadline);

    using ValueCall = std::function<void(const Sender::ISenderDisplayIntfPrx&)>;
    void setExperienceValue(const ValueCall& call, const char* failure);

    IDisplayRequestSession& m_session;
    DisplaysInfoFactory m_displaysInfo;
    std::atomic<bool> m_matchResolution{false};
    std::atomic<bool> m_experienceModeSupported{false};
};

} // namespace Receiver
