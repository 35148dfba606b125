#include "receiver/connection/DisplayRequests.h"

#include "receiver/connection/PersonsActionBound.h"

#include "utilities/Log/LogStream.h"

#include <Ice/Ice.h>
#include <IceUtil/Exception.h>

#include <algorithm>
#include <cstdint>
#include <sstream>

namespace Receiver {

namespace {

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
    box.right = 0;
    box.bottom = 0;
    for (const auto& display : displays) {
        box.left = std::min<long long>(box.left, display.x);
        box.top = std::min<long long>(box.top, display.y);
        box.right = std::max<long long>(box.right, static_cast<long long>(display.x) + display.width);
        box.bottom = std::max<long long>(box.bottom, static_cast<long long>(display.y) + display.height);
    }
    return box;
}

bool inside(const OrvDisplayInt::DisplayProperties& d, int x, int y, int width, int height)
{
    return d.x >= x && d.y >= y && static_cast<long long>(d.x) + d.width <= static_cast<long long>(x) + width &&
           static_cast<long long>(d.y) + d.height <= static_cast<long long>(y) + height;
}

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
        displays.clear();
    }
    return displays;
}

void DisplayRequests::addActivePhysicalDisplaysInWindow(OrvDisplayInt::Displays& displays, int x, int y, int width,
                                                        int height)
{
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
    if (!info) {
        throw OrvDisplayInt::DisplaysException("No display information");
    }
    OrvDisplayInt::DisplayProperties display =
        info->getActivePhysicalDisplayProperties(static_cast<unsigned long>(index));
    display.multiMode = 0;
    display.bitsPerPixel = 0;
    display.refreshRate = 0;
    display.active = true;
    displays.push_back(display);
}

void DisplayRequests::setDisplayResolution(const OrvDisplayInt::Displays& displays)
{
    // The layout and its fallback to one size are one action: together they keep to the bound.
    const auto deadline = std::chrono::steady_clock::now() + kPersonsActionBound;
    if (displays.empty()) {
        setDisplayProperties(displays, deadline);
        return;
    }
    LOG_DEBUG("Displays Found: " << displays.size());
    m_session.updateMinXY(displays);
    try {
        const Sender::ISenderDisplayIntfPrx display = boundForPersonsAction(m_session.displayIntf(), deadline);
        if (!display) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        display->setDisplays(wireDisplays(displays));
        return;
    } catch (const Sender::DisplayResolutionNotSupportedException&) {
        std::ostringstream sizes;
        for (const auto& d : displays) {
            sizes << " (" << d.width << "x" << d.height << ")";
        }
        LOG_INFO("Requested display resolution(s)" << sizes.str()
                                                   << " not supported for matching display layout (setDisplay)");
    } catch (const Sender::DisplayResolutionNotAuthorizedException&) {
        LOG_INFO("Not authorized to set the display resolution (setDisplay)");
        throw;
    } catch (const Ice::OperationNotExistException&) {
        LOG_WARN("Operation does not exist (setDisplay)");
    } catch (const IceUtil::Exception& e) {
        LOG_WARN(e << " (setDisplay)");
    } catch (...) {
        LOG_WARN("Unhandled exception (setDisplay)");
    }
    setDisplayProperties(displays, deadline);
}

void DisplayRequests::setDisplayProperties(const OrvDisplayInt::Displays& displays)
{
    setDisplayProperties(displays, std::chrono::steady_clock::now() + kPersonsActionBound);
}

void DisplayRequests::setDisplayProperties(const OrvDisplayInt::Displays& displays,
                                           std::chrono::steady_clock::time_point deadline)
{
    const Box box = boundingBox(displays);
    const long long width = box.right - box.left;
    const long long height = box.bottom - box.top;
    try {
        // A layout wider or taller than the wire's int is no size a sender can take.
        if (width > INT32_MAX || height > INT32_MAX) {
            throw Sender::DisplayResolutionNotSupportedException();
        }
        const Sender::ISenderDisplayIntfPrx display = boundForPersonsAction(m_session.displayIntf(), deadline);
        if (!display) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        display->setDisplayProperties(
            new Sender::IDisplayProperties(static_cast<Ice::Int>(width), static_cast<Ice::Int>(height)));
    } catch (const Sender::DisplayResolutionNotSupportedException&) {
        LOG_INFO("Display resolution (" << width << "x" << height
                                        << ") not supported for matching display resolution (setDisplayProperties)");
        throw;
    } catch (const Sender::DisplayResolutionNotAuthorizedException&) {
        LOG_INFO("Not authorized to set the display resolution (setDisplayProperties)");
        throw;
    } catch (const IceUtil::Exception& e) {
        LOG_WARN(e << " (setDisplayProperties)");
    } catch (...) {
        LOG_WARN("Unhandled exception (setDisplayProperties)");
    }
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
        return;
    }
    try {
        if (!m_session.isVideoOverrideInstalled()) {
            const Sender::ISenderDisplayIntfPrx display = boundForPersonsAction(m_session.displayIntf());
            if (!display) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            display->setExperienceMode(wire);
        }
        m_experienceModeSupported = true;
    } catch (const Ice::OperationNotExistException&) {
        m_experienceModeSupported = false;
        m_session.experienceModeNotSupported();
        LOG_DEBUG("interface does not exist");
    } catch (const IceUtil::Exception& e) {
        m_experienceModeSupported = false;
        LOG_ERROR("Unable to set the experience mode " << e);
    }
}

void DisplayRequests::setExperienceValue(const ValueCall& call, const char* failure)
{
    if (!m_session.isConnected() || m_session.isVideoOverrideInstalled()) {
        return;
    }
    try {
        const Sender::ISenderDisplayIntfPrx display = boundForPersonsAction(m_session.displayIntf());
        if (!display) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        call(display);
    } catch (const Ice::OperationNotExistException&) {
        LOG_DEBUG("interface does not exist");
    } catch (const IceUtil::Exception& e) {
        LOG_ERROR(failure << e);
    }
}

void DisplayRequests::setMinimumImageQuality(int quality)
{
    setExperienceValue([quality](const Sender::ISenderDisplayIntfPrx& d) { d->setMinimumImageQuality(quality); },
                       "Unable to set the minimum image quality ");
}

void DisplayRequests::setMinimumUpdateRate(int rate)
{
    setExperienceValue([rate](const Sender::ISenderDisplayIntfPrx& d) { d->setMinimumUpdateRate(rate); },
                       "Unable to set the minimum update rate ");
}

void DisplayRequests::setDesiredBandwidth(int bandwidth)
{
    setExperienceValue([bandwidth](const Sender::ISenderDisplayIntfPrx& d) { d->setDesiredBandwidth(bandwidth); },
                       "Unable to set the desired bandwidth ");
}

} // namespace Receiver
