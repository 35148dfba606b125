#pragma once

#include "utilities/Displays/DisplaysException.h"
#include "utilities/Displays/IDisplaysInfo.h"

#include <ISenderDisplayIntf.h>

#include <functional>

// What the display and experience requests need of their session: whether it is connected, the
// sender's two-way display proxy (null before the services are fetched), whether a video
// extension owns the connection's video ("Legacy.Video.OverrideInstalled" of the connection's
// properties), the display view's new layout and the not-supported notification. Called on the
// caller's thread of the request (the UI thread, or an Ice thread for automation).
class IDisplayRequestSession {
public:
    virtual ~IDisplayRequestSession() = default;
    virtual bool isConnected() const = 0;
    virtual Sender::ISenderDisplayIntfPrx displayIntf() const = 0;
    virtual bool isVideoOverrideInstalled() const = 0;
    // The view's smallest x and y become the displays' smallest, but not above 0.
    virtual void updateMinXY(const OrvDisplayInt::Displays& displays) = 0;
    // Emits the session's signalExperienceModeNotSupported.
    virtual void experienceModeNotSupported() = 0;

    // Runs apply later on the session's own thread while the session lives and is connected, and
    // drops it otherwise.
    using Applier = std::function<void(std::function<void()> apply)>;
    // An applier that may be called on any thread, after the session went too.
    virtual Applier answerApplier() = 0;
};
