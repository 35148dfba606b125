// The session's lens: the rectangles of the sender's desktop that a sender shows while everything
// else stays black. The state is changed from Ice threads (the sender's callbacks) and the connect
// thread (the fetch), and read from any thread; m_lensMutex serialises each change with its
// painting, and signals are emitted after it is released so that a listener may call back.
#include "ReceiverSession.h"

#include "core/LegacyProtocol/Translations.h"
#include "receiver/display/IDecoderState.h"
#include "receiver/display/IResolutionState.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Region/RegionHolder.h"
#include "utilities/Rendering/Surfaces/IRenderResource.h"

#include <IceUtil/Exception.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Receiver {

namespace {

using LegacyProtocol::LensViewport;
using Utilities::RegionHolder;
namespace Region = Utilities::PrivateRegionAccess;

// Regions hold 16-bit corners; nothing past this is ever painted.
constexpr std::int64_t kRegionLimit = std::numeric_limits<short>::max();

struct Edges {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

// The rectangle cut to the desktop, in 64 bits so that a sender's extreme values cannot wrap. A
// negative size is an empty rectangle.
Edges clipped(const LensViewport& rect, QSize desktop)
{
    const std::int64_t width = std::min<std::int64_t>(std::max(desktop.width(), 0), kRegionLimit);
    const std::int64_t height = std::min<std::int64_t>(std::max(desktop.height(), 0), kRegionLimit);
    Edges edges;
    edges.left = std::max<std::int64_t>(rect.x, 0);
    edges.top = std::max<std::int64_t>(rect.y, 0);
    edges.right = std::min<std::int64_t>(std::int64_t(rect.x) + std::max(rect.width, 0), width);
    edges.bottom = std::min<std::int64_t>(std::int64_t(rect.y) + std::max(rect.height, 0), height);
    return edges;
}

LensViewport toViewport(const Edges& edges)
{
    if (edges.empty()) {
        return LensViewport{};
    }
    return LensViewport{static_cast<std::int32_t>(edges.left), static_cast<std::int32_t>(edges.top),
                        static_cast<std::int32_t>(edges.right - edges.left),
                        static_cast<std::int32_t>(edges.bottom - edges.top)};
}

// A region of one rectangle already cut to the desktop (so within 16 bits); empty stays empty.
void fillWith(RegionHolder& region, const LensViewport& rect)
{
    if (rect.width <= 0 || rect.height <= 0) {
        return;
    }
    Region::uniteCoords(region.get(), region.get(), static_cast<short>(rect.x), static_cast<short>(rect.y),
                        static_cast<short>(rect.width), static_cast<short>(rect.height), Utilities::PositionAndSize);
}

bool sameList(const std::vector<LensViewport>& a, const std::vector<LensViewport>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace

LensViewport ReceiverSession::toBoundingBox(const std::vector<LensViewport>& viewports) const
{
    // The extents of the union of the rectangles cut to the desktop are the box around the cut
    // rectangles; reading them directly keeps a long list from a sender linear.
    const QSize desktop = remoteResolution();
    Edges box;
    bool any = false;
    for (const LensViewport& viewport : viewports) {
        const Edges edges = clipped(viewport, desktop);
        if (edges.empty()) {
            continue;
        }
        if (!any) {
            box = edges;
            any = true;
            continue;
        }
        box.left = std::min(box.left, edges.left);
        box.top = std::min(box.top, edges.top);
        box.right = std::max(box.right, edges.right);
        box.bottom = std::max(box.bottom, edges.bottom);
    }
    return any ? toViewport(box) : LensViewport{};
}

void ReceiverSession::clearExposedFromLens(const LensViewport& area, const LensViewport& keep) const
{
    const QSize desktop = remoteResolution();
    RegionHolder exposed;
    RegionHolder kept;
    RegionHolder overlap;
    fillWith(exposed, toViewport(clipped(area, desktop)));
    fillWith(kept, toViewport(clipped(keep, desktop)));
    Region::intersect(overlap.get(), exposed.get(), kept.get());
    Region::subtract(exposed.get(), exposed.get(), overlap.get());

    std::vector<Utilities::_Box> boxes;
    {
        // Held while the boxes are read: another thread's region call could otherwise move them.
        std::lock_guard<std::recursive_mutex> lock(Utilities::RegionAccess::m_regionMutex);
        const int count = Region::numRects(exposed.get());
        const Utilities::_Box* first = Region::rects(exposed.get());
        boxes.assign(first, first + count);
    }
    if (boxes.empty()) {
        return;
    }
    std::shared_ptr<Utilities::Rendering::IRenderResource> surface;
    try {
        if (m_collaborators.displayModel) {
            surface = m_collaborators.displayModel->getComponent<IDecoderState>().getPrimarySurface();
        }
    } catch (const Utilities::Exception& e) {
        LOG_DEBUG("no decoder state to paint the lens on: " << e.what());
    }
    if (!surface) {
        return;
    }
    for (const Utilities::_Box& box : boxes) {
        Utilities::Rendering::ColorRect rect;
        rect.x = box.x1;
        rect.y = box.y1;
        rect.width = box.x2 - box.x1;
        rect.height = box.y2 - box.y1;
        rect.color = Utilities::Rendering::Color{0, 0, 0, 255};
        surface->fillRect(rect);
    }
}

void ReceiverSession::enableLens()
{
    {
        std::lock_guard<std::mutex> lock(m_lensMutex);
        if (m_lensEnabled.load()) {
            return;
        }
        m_lensEnabled.store(true);
        const QSize desktop = remoteResolution();
        clearExposedFromLens(LensViewport{0, 0, desktop.width(), desktop.height()}, toBoundingBox(lensViewportsCopy()));
    }
    emit signalLensModified(*this);
}

void ReceiverSession::disableLens()
{
    {
        std::lock_guard<std::mutex> lock(m_lensMutex);
        if (!m_lensEnabled.load()) {
            return;
        }
        m_lensEnabled.store(false);
    }
    emit signalLensModified(*this);
}

bool ReceiverSession::isLensEnabled()
{
    return m_lensEnabled.load();
}

std::vector<LensViewport> ReceiverSession::getLensViewport()
{
    return lensViewportsCopy();
}

std::vector<LensViewport> ReceiverSession::lensViewportsCopy() const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_lensViewports;
}

void ReceiverSession::setLensViewport(const std::vector<LensViewport>& viewports)
{
    {
        std::lock_guard<std::mutex> lock(m_lensMutex);
        const std::vector<LensViewport> current = lensViewportsCopy();
        if (sameList(current, viewports)) {
            return;
        }
        // Painted whether or not the lens is on: the sender leaves what it no longer covers.
        clearExposedFromLens(toBoundingBox(current), toBoundingBox(viewports));
        std::lock_guard<std::mutex> fields(m_fieldMutex);
        m_lensViewports = viewports;
    }
    emit signalLensModified(*this);
}

QRect ReceiverSession::getLensBoundingBox()
{
    const LensViewport box = toBoundingBox(lensViewportsCopy());
    return QRect(box.x, box.y, box.width, box.height);
}

void ReceiverSession::initLens()
{
    {
        std::lock_guard<std::mutex> lock(m_lensMutex);
        m_lensEnabled.store(false);
        std::lock_guard<std::mutex> fields(m_fieldMutex);
        m_lensViewports.clear();
    }
    emit signalLensModified(*this);
}

void ReceiverSession::getLensFromSender()
{
    const ProxyContainerPtr proxies = getProxies();
    const Sender::IIceSenderLensPrx lens = proxies ? proxies->lens() : Sender::IIceSenderLensPrx();
    if (!lens) {
        return;
    }
    try {
        const bool enabled = lens->isLensEnabled();
        const Sender::IIceLensRectSeq rects = lens->getLensViewport();
        setLensViewport(Translations::translate(std::vector<Sender::IIceLensRect>(rects.begin(), rects.end())));
        if (enabled) {
            enableLens();
        } else {
            disableLens();
        }
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG("Ice exception thrown initializing lens. " << e);
    }
}

} // namespace Receiver
