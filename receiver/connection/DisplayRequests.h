#pragma once

#include "receiver/connection/IDisplayRequestSession.h"
#include "utilities/Displays/DisplaysException.h"
#include "utilities/Displays/IDisplaysInfo.h"

#include <Ice/Ice.h>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

namespace Receiver {

// The session's requests that shape the sender's desktop and its quality-for-speed trade: the
// display layout (display by display, falling back to one size covering them), the local
// displays inside a rectangle, the experience mode and the three experience values. The session's
// operations of the same names forward here.
//
// The experience requests are two-way calls asked without waiting, each answered (or failed) within
// kPersonsActionBound: they are made on a person's action and at every connect, on the UI thread.
// The mode counts as supported from its request on; a sender that lacks the operation, or fails
// it, clears the flag (and the former makes the session say so) through the session's applier,
// on the session's thread while the session lives. The layout and size requests are the program's own (display matching
// at every set-up, an automation request) and wait for the sender as long as any call of the connection, its proxies'
// invocation time-out (the error time): requestDisplayResolution asks without blocking, for the UI thread;
// setDisplayResolution and setDisplayProperties wait for its answer, for other threads. The sender's refusals of a
// layout or size that the caller must see ("not authorized", and "not supported" of the single size) are passed on as
// the sender's exceptions, everything else is logged. No lock: the two flags are single atomics.
class DisplayRequests {
public:
    using DisplaysInfoFactory = std::function<std::shared_ptr<OrvDisplayInt::IDisplaysInfo>()>;
    // The end of a layout or size request: null, or the sender's refusal the caller must see.
    using Done = std::function<void(std::exception_ptr refusal)>;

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

    // Tells the session's view the layout and asks the sender for it, falling back to one size
    // when the sender fails the layout (not when it refuses it as not authorized). Returns at
    // once; done runs once, on an Ice thread when the sender answered or the call failed, on the
    // calling thread when nothing could be sent. Its refusal is a
    // Sender::DisplayResolutionNotAuthorizedException from either request or a
    // Sender::DisplayResolutionNotSupportedException from the single size.
    void requestDisplayResolution(const OrvDisplayInt::Displays& displays, Done done);
    // The same, waiting for the end; throws the refusal. Not for the UI thread.
    void setDisplayResolution(const OrvDisplayInt::Displays& displays);
    // The size of the displays' bounding box taken with the origin (the view anchors the sender's
    // desktop there); waits for the sender and throws its two refusals. Not for the UI thread.
    void setDisplayProperties(const OrvDisplayInt::Displays& displays);

    // "FixedImageQuality", "AdjustImageQuality" or "AdjustBandwidth", exactly.
    void setExperienceMode(const QString& mode);
    bool isExperienceModeSupported() const { return m_experienceModeSupported; }
    void setMinimumImageQuality(int quality);
    void setMinimumUpdateRate(int rate);
    void setDesiredBandwidth(int bandwidth);

private:
    void requestDisplayProperties(const OrvDisplayInt::Displays& displays, Done done);

    using ValueCall = std::function<void(const Sender::ISenderDisplayIntfPrx&, const Ice::CallbackPtr&)>;
    using ValueEnd = std::function<void(const Sender::ISenderDisplayIntfPrx&, const Ice::AsyncResultPtr&)>;
    void setExperienceValue(const ValueCall& call, const ValueEnd& end, const char* failure);

    IDisplayRequestSession& m_session;
    DisplaysInfoFactory m_displaysInfo;
    std::atomic<bool> m_matchResolution{false};
    std::atomic<bool> m_experienceModeSupported{false};
};

} // namespace Receiver
