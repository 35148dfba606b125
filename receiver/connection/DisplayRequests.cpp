/*
 * Asks the sender for display layouts, single sizes and experience settings through asynchronous
 * Ice calls, whose answers arrive in small reference-counted objects that hold the proxy they
 * need. A layout goes out first as a whole; LayoutAnswer either ends the request or falls back,
 * through askSize and SizeAnswer, to the size of one bounding box. The blocking display setters
 * are the asynchronous requests with a wait around them. Experience settings return without
 * waiting, and their failures are logged; the mode's answer also updates the support flag, through
 * the session's applier.
 */
#include "receiver/connection/DisplayRequests.h"

#include "receiver/connection/PersonsActionBound.h"

#include "utilities/Log/LogStream.h"
#include "utilities/UiThreadCallObserver.h"

#include <Ice/Ice.h>
#include <IceUtil/Exception.h>

#include <algorithm>
#include <cstdint>
#include <future>
#include <memory>
#include <sstream>

namespace Receiver {

namespace {

// The layout's and the single size's lines carry the names of the requests they answer, as when
// those requests waited for the sender themselves.
const char* const kLayoutRequest = "Receiver::DisplayRequests::setDisplayResolution";
const char* const kSizeRequest = "Receiver::DisplayRequests::setDisplayProperties";

// Right and bottom are exclusive, so the defaults describe a box one pixel wide and one pixel
// high.
struct Box {
    long long left = 0;
    long long top = 0;
    long long right = 1;
    long long bottom = 1;
};

// The displays' box taken with the origin; an empty list is the box of one pixel at the origin.
// 64-bit sums, so no display record can overflow the size.
Box boundingBox(const OrvDisplayInt::Displays& displays)
{
    Box box;
    if (displays.empty()) {
        return box;
    }
    // The one-pixel default must not count as a display, so right and bottom start again from the
    // origin.
    box.right = 0;
    box.bottom = 0;
    for (const auto& display : displays) {
        // Starting from 0 keeps the origin in the box. A single display at x 1920 with width 1280
        // gives left 0 and right 3200, a width of 3200; one at x -1280 with the same width gives
        // left -1280 and right 0, a width of 1280.
        box.left = std::min<long long>(box.left, display.x);
        box.top = std::min<long long>(box.top, display.y);
        box.right = std::max<long long>(box.right, static_cast<long long>(display.x) + display.width);
        box.bottom = std::max<long long>(box.bottom, static_cast<long long>(display.y) + display.height);
    }
    return box;
}

// True when the display lies wholly in the window; shared edges count, a partial overlap does not.
// In a window at x 0 that is 1920 wide, a display of width 1920 passes at x 0 and fails at x 1,
// since 1921 exceeds 1920. The sums are widened so that they cannot overflow an int.
bool inside(const OrvDisplayInt::DisplayProperties& d, int x, int y, int width, int height)
{
    return d.x >= x && d.y >= y && static_cast<long long>(d.x) + d.width <= static_cast<long long>(x) + width &&
           static_cast<long long>(d.y) + d.height <= static_cast<long long>(y) + height;
}

// Positions are copied as they are, so a display left of or above the origin keeps its negative x
// or y.
OrvDisplay::DisplayPropertiesSeq wireDisplays(const OrvDisplayInt::Displays& displays)
{
    OrvDisplay::DisplayPropertiesSeq list;
    for (const auto& d : displays) {
        OrvDisplay::DisplayProperties wire;
        wire.x = d.x;
        wire.y = d.y;
        wire.width = d.width;
        wire.height = d.height;
        // Values outside the wire enums cannot be marshalled; the sender gets the default.
        wire.orientation = d.orientation >= 0 && d.orientation <= 3
                               ? static_cast<OrvDisplay::DisplayOrientation>(d.orientation)
                               : OrvDisplay::DefaultOrientation;
        wire.multiDisplayMode = d.multiMode >= 0 && d.multiMode <= 2
                                    ? static_cast<OrvDisplay::MultiDisplayMode>(d.multiMode)
                                    : OrvDisplay::DefaultMultiDisplay;
        wire.bitsPerPixel = d.bitsPerPixel;
        wire.refreshRate = d.refreshRate;
        wire.active = d.active;
        list.push_back(wire);
    }
    return list;
}

// Hands the end of a request to its caller; a caller's failure never reaches Ice's thread.
void finish(const DisplayRequests::Done& done, std::exception_ptr refusal)
{
    // A request may come without a function to call; its refusal has then only been logged.
    if (!done) {
        return;
    }
    try {
        done(refusal);
    } catch (const std::exception& e) {
        LOG_ERROR("the display request's caller failed on its answer: " << e.what());
    } catch (...) {
        LOG_ERROR("the display request's caller failed on its answer");
    }
}

const char* const kExperienceModeRequest = "Receiver::DisplayRequests::setExperienceMode";
const char* const kExperienceValueRequest = "Receiver::DisplayRequests::setExperienceValue";

// The answer to one experience request, on the Ice thread that received it: logs a failure as the
// request did when it waited, and hands the outcome on.
class SettingAnswer : public IceUtil::Shared {
public:
    // Lacking means that the sender has no such operation; Failed is any other IceUtil exception.
    enum class Outcome { Taken, Lacking, Failed };

    SettingAnswer(std::function<void(const Ice::AsyncResultPtr&)> end, std::function<void(Outcome)> then,
                  const char* request, const char* failure)
        : m_end(std::move(end)), m_then(std::move(then)), m_request(request), m_failure(failure)
    {
    }

    void completed(const Ice::AsyncResultPtr& result)
    {
        Outcome outcome = Outcome::Taken;
        try {
            // The end call rethrows here whatever the asynchronous call met, which is why the
            // outcome is sorted by exception type.
            m_end(result);
        } catch (const Ice::OperationNotExistException&) {
            // This handler has to stand before the general one, because OperationNotExistException
            // is itself an IceUtil::Exception.
            outcome = Outcome::Lacking;
            LOG_DEBUG_FOR(m_request, "interface does not exist");
        } catch (const IceUtil::Exception& e) {
            outcome = Outcome::Failed;
            LOG_ERROR_FOR(m_request, m_failure << e);
        }
        m_then(outcome);
    }

private:
    const std::function<void(const Ice::AsyncResultPtr&)> m_end;
    const std::function<void(Outcome)> m_then;
    const char* const m_request;
    const char* const m_failure;
};

// The answer to one setDisplayProperties.
class SizeAnswer : public IceUtil::Shared {
public:
    // The width and height serve refusalOf's log line; the request carries its own copy of them.
    SizeAnswer(Sender::ISenderDisplayIntfPrx display, long long width, long long height, DisplayRequests::Done done)
        : m_display(std::move(display)), m_width(width), m_height(height), m_done(std::move(done))
    {
    }

    void completed(const Ice::AsyncResultPtr& result)
    {
        std::exception_ptr refusal;
        try {
            m_display->end_setDisplayProperties(result);
        } catch (...) {
            refusal = refusalOf(m_width, m_height);
        }
        finish(m_done, refusal);
    }

    // Logs the failure being handled; the refusals the caller must see are returned.
    static std::exception_ptr refusalOf(long long width, long long height)
    {
        // The bare throw raises again the exception the caller is handling, so one set of handlers
        // serves both completed and askSize. Call this only from inside a catch block: with no
        // exception in flight the throw would end the program.
        try {
            throw;
        } catch (const Sender::DisplayResolutionNotSupportedException&) {
            LOG_INFO_FOR(kSizeRequest, "Display resolution ("
                                           << width << "x" << height
                                           << ") not supported for matching display resolution (setDisplayProperties)");
            // The exception keeps its type, so waitFor can throw it again on a blocking caller's
            // thread.
            return std::current_exception();
        } catch (const Sender::DisplayResolutionNotAuthorizedException&) {
            LOG_INFO_FOR(kSizeRequest, "Not authorized to set the display resolution (setDisplayProperties)");
            return std::current_exception();
        } catch (const IceUtil::Exception& e) {
            LOG_WARN_FOR(kSizeRequest, e << " (setDisplayProperties)");
        } catch (...) {
            LOG_WARN_FOR(kSizeRequest, "Unhandled exception (setDisplayProperties)");
        }
        // Other failures are logged and the request counts as ended: the caller receives no
        // refusal.
        return nullptr;
    }

private:
    const Sender::ISenderDisplayIntfPrx m_display;
    const long long m_width;
    const long long m_height;
    const DisplayRequests::Done m_done;
};

// Asks the sender for the size of the displays' bounding box taken with the origin.
void askSize(const Sender::ISenderDisplayIntfPrx& display, const OrvDisplayInt::Displays& displays,
             DisplayRequests::Done done)
{
    // Two displays of 1920x1080 at x 0 and x 1920 become one request for 3840x1080.
    const Box box = boundingBox(displays);
    const long long width = box.right - box.left;
    const long long height = box.bottom - box.top;
    try {
        // A layout wider or taller than the wire's int is no size a sender can take.
        if (width > INT32_MAX || height > INT32_MAX) {
            // Thrown to the handler below, so an oversized layout is logged and refused like a
            // refusal by the sender, but without a call.
            throw Sender::DisplayResolutionNotSupportedException();
        }
        if (!display) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        // done is copied, not moved, because the handler below still needs it if starting the call
        // throws.
        IceUtil::Handle<SizeAnswer> answer = new SizeAnswer(display, width, height, done);
        display->begin_setDisplayProperties(
            new Sender::IDisplayProperties(static_cast<Ice::Int>(width), static_cast<Ice::Int>(height)),
            Ice::newCallback(answer, &SizeAnswer::completed));
    } catch (...) {
        finish(done, SizeAnswer::refusalOf(width, height));
    }
}

// The answer to one setDisplays: done, or the single size in its place.
class LayoutAnswer : public IceUtil::Shared {
public:
    // Holds its own copy of the layout, because the answer can come after the caller's list is
    // gone and the fallback still needs the displays.
    LayoutAnswer(Sender::ISenderDisplayIntfPrx display, OrvDisplayInt::Displays displays, DisplayRequests::Done done)
        : m_display(std::move(display)), m_displays(std::move(displays)), m_done(std::move(done))
    {
    }

    void completed(const Ice::AsyncResultPtr& result)
    {
        try {
            m_display->end_setDisplays(result);
            // finish swallows what the caller's function throws. Otherwise a failing caller would
            // land in the handlers below and set off a single-size request after the sender had
            // accepted the layout.
            finish(m_done, nullptr);
            return;
        } catch (const Sender::DisplayResolutionNotSupportedException&) {
            std::ostringstream sizes;
            for (const auto& d : m_displays) {
                sizes << " (" << d.width << "x" << d.height << ")";
            }
            LOG_INFO_FOR(kLayoutRequest, "Requested display resolution(s)"
                                             << sizes.str()
                                             << " not supported for matching display layout (setDisplay)");
        } catch (const Sender::DisplayResolutionNotAuthorizedException&) {
            LOG_INFO_FOR(kLayoutRequest, "Not authorized to set the display resolution (setDisplay)");
            // A lack of authorization ends the request with a refusal; the single size is not
            // tried.
            finish(m_done, std::current_exception());
            return;
        } catch (const Ice::OperationNotExistException&) {
            LOG_WARN_FOR(kLayoutRequest, "Operation does not exist (setDisplay)");
        } catch (const Ice::ConnectionManuallyClosedException& e) {
            // This side closes a sender's connection only as its session ends (a disconnect, a
            // reconnect): the question ended with its session, and a single size asked now would
            // reach the sender on a connection opened anew for a session that is gone.
            LOG_WARN_FOR(kLayoutRequest, e << " (setDisplay)");
            LOG_DEBUG_FOR(kLayoutRequest, "the session has ended: no single size is asked in the layout's place");
            finish(m_done, nullptr);
            return;
        } catch (const IceUtil::Exception& e) {
            LOG_WARN_FOR(kLayoutRequest, e << " (setDisplay)");
        } catch (...) {
            LOG_WARN_FOR(kLayoutRequest, "Unhandled exception (setDisplay)");
        }
        // Reached when the layout is unsupported, the operation is missing or the call failed in a
        // way that did not return above. The duty to call m_done passes on to askSize, so it is
        // still called once. Displays of 1920x1080 at x 0 and 1280x1024 at x 1920, both at y 0,
        // are now asked for as 3200x1080.
        askSize(m_display, m_displays, m_done);
    }

private:
    const Sender::ISenderDisplayIntfPrx m_display;
    const OrvDisplayInt::Displays m_displays;
    const DisplayRequests::Done m_done;
};

// Runs a request and waits for its end, throwing its refusal.
void waitFor(const std::function<void(DisplayRequests::Done)>& request)
{
    // The callback shares ownership of the promise, which therefore lives until set_value has
    // returned, even if the waiting thread has already woken and left. The request must call the
    // function exactly once: a second set_value would throw, and no call would leave the wait
    // below without an end.
    auto answer = std::make_shared<std::promise<std::exception_ptr>>();
    std::future<std::exception_ptr> answered = answer->get_future();
    request([answer](std::exception_ptr refusal) { answer->set_value(refusal); });
    // The wait has no time limit of its own, so it must not run on the thread that has to deliver
    // the answer.
    if (const std::exception_ptr refusal = answered.get()) {
        std::rethrow_exception(refusal);
    }
}

} // namespace

DisplayRequests::DisplayRequests(IDisplayRequestSession& session, DisplaysInfoFactory displaysInfo)
    : m_session(session), m_displaysInfo(std::move(displaysInfo))
{
}

OrvDisplayInt::Displays DisplayRequests::getInternalDisplays(int x, int y, int width, int height)
{
    OrvDisplayInt::Displays displays;
    try {
        addActivePhysicalDisplaysInWindow(displays, x, y, width, height);
    } catch (const OrvDisplayInt::DisplaysException& e) {
        LOG_WARN(e.what());
        // Displays gathered before the failure are dropped, so the caller gets an empty list and
        // never part of a layout.
        displays.clear();
    }
    return displays;
}

void DisplayRequests::addActivePhysicalDisplaysInWindow(OrvDisplayInt::Displays& displays, int x, int y, int width,
                                                        int height)
{
    // Without a factory, or when it returns null, the count is 0 and nothing is added.
    const auto info = m_displaysInfo ? m_displaysInfo() : nullptr;
    const int count = info ? info->getNumActivePhysicalDisplays() : 0;
    for (int index = 0; index < count; ++index) {
        if (inside(info->getActivePhysicalDisplayProperties(static_cast<unsigned long>(index)), x, y, width, height)) {
            addActivePhysicalDisplay(index, displays);
        }
    }
}

void DisplayRequests::addActivePhysicalDisplay(int index, OrvDisplayInt::Displays& displays)
{
    const auto info = m_displaysInfo ? m_displaysInfo() : nullptr;
    // The check in addActivePhysicalDisplaysInWindow does not cover this one, because the factory
    // is called anew. getInternalDisplays catches the exception.
    if (!info) {
        throw OrvDisplayInt::DisplaysException("No display information");
    }
    OrvDisplayInt::DisplayProperties display =
        info->getActivePhysicalDisplayProperties(static_cast<unsigned long>(index));
    // These values replace what the display information reported, while position, size and
    // orientation stay as read. A multiMode of 0 passes the range check in wireDisplays.
    display.multiMode = 0;
    display.bitsPerPixel = 0;
    display.refreshRate = 0;
    display.active = true;
    displays.push_back(display);
}

void DisplayRequests::requestDisplayResolution(const OrvDisplayInt::Displays& displays, Done done)
{
    // An empty list has no layout to send and goes straight to the single size, which boundingBox
    // makes 1x1.
    if (displays.empty()) {
        requestDisplayProperties(displays, std::move(done));
        return;
    }
    LOG_DEBUG_FOR(kLayoutRequest, "Displays Found: " << displays.size());
    m_session.updateMinXY(displays);
    // Fetched once and handed to the answer, so the fallback asks through the same proxy as the
    // layout did.
    const Sender::ISenderDisplayIntfPrx display = m_session.displayIntf();
    try {
        if (!display) {
            // A null proxy takes the path of a failed call: it is logged below, then askSize meets
            // the same null, logs it too and ends the request without a refusal.
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        // The layout waits for the sender as long as the connection's calls do: a slow sender's
        // late answer is its answer, and the single size follows only the sender's failure.
        IceUtil::Handle<LayoutAnswer> answer = new LayoutAnswer(display, displays, done);
        display->begin_setDisplays(wireDisplays(displays), Ice::newCallback(answer, &LayoutAnswer::completed));
    } catch (const IceUtil::Exception& e) {
        LOG_WARN_FOR(kLayoutRequest, e << " (setDisplay)");
        askSize(display, displays, std::move(done));
    }
}

// Blocks until the request has ended. It throws when the sender denies authorization, but for an
// unsupported layout only if the single size asked in its place is refused as well; other failures
// are just logged.
void DisplayRequests::setDisplayResolution(const OrvDisplayInt::Displays& displays)
{
    waitFor([this, &displays](Done done) { requestDisplayResolution(displays, std::move(done)); });
}

void DisplayRequests::setDisplayProperties(const OrvDisplayInt::Displays& displays)
{
    waitFor([this, &displays](Done done) { requestDisplayProperties(displays, std::move(done)); });
}

void DisplayRequests::requestDisplayProperties(const OrvDisplayInt::Displays& displays, Done done)
{
    askSize(m_session.displayIntf(), displays, std::move(done));
}

void DisplayRequests::setExperienceMode(const QString& mode)
{
    if (!m_session.isConnected()) {
        return;
    }
    Sender::ExperienceMode wire;
    if (mode == QLatin1String("FixedImageQuality")) {
        wire = Sender::FixedImageQuality;
    } else if (mode == QLatin1String("AdjustImageQuality")) {
        wire = Sender::AdjustImageQuality;
    } else if (mode == QLatin1String("AdjustBandwidth")) {
        wire = Sender::AdjustBandwidth;
    } else {
        LOG_ERROR("invalid experience mode");
        // An unknown name leaves before the flag is touched, so m_experienceModeSupported keeps
        // its earlier value.
        return;
    }
    try {
        // Supported until the sender says otherwise: a sender that takes the mode leaves the flag
        // as its callers saw it when the request waited for the answer.
        m_experienceModeSupported = true;
        // With a video override installed nothing is sent, and the flag stays true.
        if (!m_session.isVideoOverrideInstalled()) {
            const Sender::ISenderDisplayIntfPrx display = boundForPersonsAction(m_session.displayIntf());
            if (!display) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            DisplayRequests* const self = this;
            // Taken now, on the calling thread, and copied into the answer. The answer uses self
            // only inside the function it gives to apply, so the applier governs when this object
            // is touched.
            const IDisplayRequestSession::Applier apply = m_session.answerApplier();
            const IceUtil::Handle<SettingAnswer> answer = new SettingAnswer(
                [display](const Ice::AsyncResultPtr& result) { display->end_setExperienceMode(result); },
                [apply, self](SettingAnswer::Outcome outcome) {
                    if (outcome == SettingAnswer::Outcome::Taken) {
                        return;
                    }
                    apply([self, outcome] {
                        self->m_experienceModeSupported = false;
                        // Both failures clear the flag, but only a missing operation is reported
                        // to the session.
                        if (outcome == SettingAnswer::Outcome::Lacking) {
                            self->m_session.experienceModeNotSupported();
                        }
                    });
                },
                kExperienceModeRequest, "Unable to set the experience mode ");
            // The object needs its name: an unnamed temporary would be destroyed before the call
            // below begins.
            const Utilities::UiThreadCallObserver::NotWaiting asked;
            display->begin_setExperienceMode(wire, Ice::newCallback(answer, &SettingAnswer::completed));
        }
    } catch (const IceUtil::Exception& e) {
        // Set directly, without the applier, because this failure is met on the calling thread.
        m_experienceModeSupported = false;
        LOG_ERROR("Unable to set the experience mode " << e);
    }
}

// Common path of the three value setters: call begins the request and end collects its result. The
// answer keeps failure as a bare pointer and may read it long after this method has returned, so
// pass a string literal or other text that lasts as long.
void DisplayRequests::setExperienceValue(const ValueCall& call, const ValueEnd& end, const char* failure)
{
    if (!m_session.isConnected() || m_session.isVideoOverrideInstalled()) {
        return;
    }
    try {
        const Sender::ISenderDisplayIntfPrx display = boundForPersonsAction(m_session.displayIntf());
        if (!display) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        // The proxy travels with the answer because Ice expects a result to be completed on the
        // proxy that began the call.
        const IceUtil::Handle<SettingAnswer> answer =
            new SettingAnswer([display, end](const Ice::AsyncResultPtr& result) { end(display, result); },
                              [](SettingAnswer::Outcome) {}, kExperienceValueRequest, failure);
        const Utilities::UiThreadCallObserver::NotWaiting asked;
        call(display, Ice::newCallback(answer, &SettingAnswer::completed));
    } catch (const IceUtil::Exception& e) {
        LOG_ERROR(failure << e);
    }
}

// The number is captured by value and sent as given; without a connection, or under a video
// override, it is dropped without a log line.
void DisplayRequests::setMinimumImageQuality(int quality)
{
    setExperienceValue(
        [quality](const Sender::ISenderDisplayIntfPrx& d, const Ice::CallbackPtr& answered) {
            d->begin_setMinimumImageQuality(quality, answered);
        },
        [](const Sender::ISenderDisplayIntfPrx& d, const Ice::AsyncResultPtr& r) { d->end_setMinimumImageQuality(r); },
        "Unable to set the minimum image quality ");
}

// Both lambdas must name the same operation, since Ice rejects a result handed to another
// operation's end method.
void DisplayRequests::setMinimumUpdateRate(int rate)
{
    setExperienceValue(
        [rate](const Sender::ISenderDisplayIntfPrx& d, const Ice::CallbackPtr& answered) {
            d->begin_setMinimumUpdateRate(rate, answered);
        },
        [](const Sender::ISenderDisplayIntfPrx& d, const Ice::AsyncResultPtr& r) { d->end_setMinimumUpdateRate(r); },
        "Unable to set the minimum update rate ");
}

// A return does not mean that the sender has taken the bandwidth: its answer comes later, and a
// failure appears only in the log.
void DisplayRequests::setDesiredBandwidth(int bandwidth)
{
    setExperienceValue(
        [bandwidth](const Sender::ISenderDisplayIntfPrx& d, const Ice::CallbackPtr& answered) {
            d->begin_setDesiredBandwidth(bandwidth, answered);
        },
        [](const Sender::ISenderDisplayIntfPrx& d, const Ice::AsyncResultPtr& r) { d->end_setDesiredBandwidth(r); },
        "Unable to set the desired bandwidth ");
}

} // namespace Receiver
