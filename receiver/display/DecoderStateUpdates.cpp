// The image path of the decoder state: encoded rectangles, copies, whole images, the batch end
// and the worker that collects decoded rectangles.
#include "ColorizerOverlay.h"
#include "ConnectingOverlay.h"
#include "DecodeWaiter.h"
#include "DecoderState.h"
#include "IDisplayModel.h"
#include "IDisplaySession.h"
#include "IRenderState.h"
#include "IResolutionState.h"
#include "LocalCursor.h"
#include "platform/Ipp/IppImage.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Rendering/IRenderer.h"

#include <boost/thread/thread.hpp>

#include <algorithm>

namespace Receiver {

namespace {

struct SurfaceTarget {
    Imagery::Image image;
    std::shared_ptr<Utilities::Rendering::IRenderResource> surface;
};

// In 64 bits, so that no sum of sender values wraps.
bool insideSurface(int64_t x, int64_t y, int64_t width, int64_t height, uint32_t surfaceWidth, uint32_t surfaceHeight)
{
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 && x + width <= surfaceWidth && y + height <= surfaceHeight;
}

} // namespace

void DecoderState::decodeUpdate(LegacyProtocol::ImageCodec codec, int x, int y, int width, int height,
                                const unsigned char* data, int length)
{
    m_decoding = true;
    m_connectingOverlay->setActive(false);

    std::lock_guard<std::mutex> write(m_writeMutex);
    const SurfacePtr surface = m_accepting ? getPrimarySurface() : nullptr;
    if (!surface) {
        // Counted all the same (when a batch is being counted), so that its end is not held up.
        if (m_droppedUpdates++ % 1000 == 0)
            LOG_WARN("DecoderState::decodeUpdate: no primary surface (not connected); the update "
                     << width << "x" << height << " at (" << x << ", " << y << ") is dropped");
        ++m_modifyUpdates;
        countFinished();
        return;
    }
    const auto attributes = surface->getAttributes();
    if (!insideSurface(x, y, width, height, attributes.width, attributes.height) || width == 0 || height == 0) {
        LOG_WARN("DecoderState::decodeUpdate: rectangle (" << x << ", " << y << ", " << width << "x" << height
                                                           << ") does not fit the primary surface " << attributes.width
                                                           << "x" << attributes.height << "; dropped");
        ++m_modifyUpdates;
        countFinished();
        return;
    }
    if (!data || length <= 0) {
        LOG_WARN("DecoderState::decodeUpdate: rectangle (" << x << ", " << y << ", " << width << "x" << height
                                                           << ") came with " << length << " bytes; dropped");
        ++m_modifyUpdates;
        countFinished();
        return;
    }
    widenUpdateRegion(x, y, width, height);
    auto target = std::make_shared<SurfaceTarget>();
    target->surface = surface;
    target->image.data = surface->getBits();
    target->image.width = attributes.width;
    target->image.height = attributes.height;
    const uint64_t bytes = uint64_t{attributes.width} * attributes.height * 4;
    target->image.byteSize = bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
    target->image.pixelStride = surface->getPixelStride();
    std::shared_ptr<Imagery::Image> output(target, &target->image);
    m_decoder.submitDecodingJob(codec, data, length, static_cast<unsigned>(x), static_cast<unsigned>(y),
                                static_cast<unsigned>(width), static_cast<unsigned>(height),
                                static_cast<unsigned>(width), std::move(output));
}

void DecoderState::performCopy(short dstX, short dstY, short width, short height, short srcX, short srcY)
{
    m_decoding = true;
    m_session.sync();
    ++m_copyUpdates;
    countFinished();

    std::lock_guard<std::mutex> write(m_writeMutex);
    const SurfacePtr surface = m_accepting ? getPrimarySurface() : nullptr;
    if (!surface)
        return;
    const auto attributes = surface->getAttributes();
    if (!insideSurface(dstX, dstY, width, height, attributes.width, attributes.height) ||
        !insideSurface(srcX, srcY, width, height, attributes.width, attributes.height)) {
        LOG_WARN("DecoderState::performCopy: copy of "
                 << width << "x" << height << " from (" << srcX << ", " << srcY << ") to (" << dstX << ", " << dstY
                 << ") does not fit the primary surface " << attributes.width << "x" << attributes.height
                 << "; not applied");
        return;
    }
    widenUpdateRegion(dstX, dstY, width, height);
    widenUpdateRegion(srcX, srcY, width, height);
    const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
    m_colorizerOverlay->addCopy(static_cast<unsigned>(dstX), static_cast<unsigned>(dstY), w, h);
    surface->copyRect(dstX, dstY, w, h, srcX, srcY);
    surface->notifyOfUpdate(dstX, dstY, w, h);
    surface->notifyOfUpdate(srcX, srcY, w, h);
}

void DecoderState::endImageUpdate(int count)
{
    const auto w = waiter();
    if (w)
        w->waitForDecodeCompletion(count, &m_session);
    if (!w || !m_session.isConnected())
        return;
    m_colorizerOverlay->reportChangesComplete();
    m_decoding = false;
    if (const auto statistics = m_session.getConnectionStatisticsProvider())
        statistics->incrementFramebufferUpdates(1);
    m_copyUpdates.exchange(0);
    m_modifyUpdates.exchange(0);
    m_batchResults = 0;
    m_session.decrementNumImageRequests();

    renderSurface(getPrimarySurface(), true);
    emit signalImageUpdated();

    Utilities::Pixel::Rectangle region;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        region = m_updateRegion;
        m_updateRegion = Utilities::Pixel::Rectangle();
    }
    IRenderState* render = renderState();
    const auto cursor = render ? render->localCursor() : nullptr;
    if (cursor && !region.isEmpty())
        cursor->backgroundChanged(
            Utilities::Geometry::RectangleT<int>{region.x1, region.y1, region.x2 + 1, region.y2 + 1});
}

void DecoderState::intermediateEnd()
{
    IRenderState* render = renderState();
    if (!render || render->isGlobalImageUpdatesEnabled())
        return;
    const auto renderer = render->getRenderer();
    if (renderer && renderer->supportsOnDemandRender())
        renderSurface(getPrimarySurface(), false);
}

void DecoderState::updatePrimarySurface(const unsigned char* data, int length)
{
    // Read before the write lock: the resolution state holds its own lock while it resizes the
    // surface, which takes the write lock.
    const QSize size = getParent()->getComponent<IResolutionState>().getResolution();
    std::lock_guard<std::mutex> write(m_writeMutex);
    const SurfacePtr surface = m_accepting ? getPrimarySurface() : nullptr;
    if (!surface)
        return;
    try {
        m_connectingOverlay->setActive(false);
        const auto attributes = surface->getAttributes();
        const uint64_t stride = surface->getBytesPerLine();
        const uint64_t rowBytes = uint64_t{attributes.width} * 4;
        const uint64_t needed = rowBytes * attributes.height;
        if (!data || length < 0 || static_cast<uint64_t>(length) < needed || attributes.height == 0) {
            LOG_ERROR("DecoderState::updatePrimarySurface: image length "
                      << length << " is less than the " << needed << " bytes of the surface " << attributes.width << "x"
                      << attributes.height << "; not applied");
            return;
        }
        const uint64_t used = std::min<uint64_t>(stride * attributes.height, static_cast<uint64_t>(length));
        const uint64_t sourceStride = used / attributes.height;
        Platform::Ipp::ippiCopy_8u_C4R(data, static_cast<int>(sourceStride), surface->getBits(),
                                       static_cast<int>(stride),
                                       {static_cast<int>(attributes.width), static_cast<int>(attributes.height)});
        const auto width = static_cast<unsigned>(std::max(0, size.width()));
        const auto height = static_cast<unsigned>(std::max(0, size.height()));
        m_colorizerOverlay->addModify(0, 0, width, height);
        m_colorizerOverlay->reportChangesComplete();
        surface->notifyOfUpdate(0, 0, std::min(width, attributes.width), std::min(height, attributes.height));
        renderSurface(surface, true);
        IRenderState* render = renderState();
        if (const auto cursor = render ? render->localCursor() : nullptr)
            cursor->backgroundChanged(
                Utilities::Geometry::RectangleT<int>{0, 0, static_cast<int>(width), static_cast<int>(height)});
    } catch (const std::exception& e) {
        LOG_ERROR("DecoderState::updatePrimarySurface: " << e.what());
    }
}

void DecoderState::updateImageWorkerThread()
{
    try {
        for (;;) {
            const OrvCodec::DecodeResultElement result = m_decoder.getNextDecodeResult();
            handleDecodeResult(result);
            ++m_modifyUpdates;
            countFinished();
            m_decoder.endDecodeResultUsage();
        }
    } catch (const boost::thread_interrupted&) {
        LOG_DEBUG("DecoderState::updateImageWorkerThread: thread interrupted");
    }
}

void DecoderState::handleDecodeResult(const OrvCodec::DecodeResultElement& result)
{
    // Results that finish after a disconnect are not shown.
    const SurfacePtr surface = m_accepting ? getPrimarySurface() : nullptr;
    if (!surface || !result.decoded)
        return;
    try {
        const auto attributes = surface->getAttributes();
        // A resize may have come between the job and its result.
        if (!insideSurface(result.x, result.y, result.width, result.height, attributes.width, attributes.height))
            return;
        const auto w = static_cast<unsigned>(result.width), h = static_cast<unsigned>(result.height);
        m_colorizerOverlay->addModify(static_cast<unsigned>(result.x), static_cast<unsigned>(result.y), w, h);
        surface->notifyOfUpdate(result.x, result.y, w, h);
        if (wantsIntermediateEnd(
                Utilities::Pixel::Rectangle(Utilities::Pixel::Point(result.x, result.y), result.width, result.height)))
            intermediateEnd();
    } catch (const std::exception& e) {
        LOG_ERROR("DecoderState::updateImageWorkerThread: " << e.what());
    }
}

bool DecoderState::wantsIntermediateEnd(const Utilities::Pixel::Rectangle& rect)
{
    // The first rectangle of a batch is shown early only when copies moved the picture before it;
    // later ones unless they only extend the region downwards by a full-width strip, which the
    // batch end will show soon enough.
    if (m_batchResults++ == 0)
        return m_copyUpdates > 0;
    Utilities::Pixel::Rectangle region;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        region = m_updateRegion;
    }
    const bool bottomStrip = rect.x1 == region.x1 && rect.y1 == region.y2 && rect.getWidth() == region.x2 - rect.x1 + 1;
    return !bottomStrip;
}

} // namespace Receiver
