#include "DecoderState.h"

#include "ColorizerOverlay.h"
#include "ConnectingOverlay.h"
#include "DecodeWaiter.h"
#include "IDisplayModel.h"
#include "IDisplaySession.h"
#include "IRenderState.h"
#include "IResolutionState.h"
#include "LocalCursor.h"
#include "receiver/globals/Globals.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Rendering/IRenderer.h"

#include <boost/thread/thread.hpp>

#include <QString>

namespace Receiver {

DecoderState::DecoderState(IDisplayModel* parent, IDisplaySession& session, std::chrono::milliseconds batchStallLimit)
    : IDecoderState(parent), m_session(session), m_batchStallLimit(batchStallLimit),
      m_decoder(static_cast<unsigned>(session.getMaxNumberOfThreads())),
      m_colorizerOverlay(std::make_shared<ColorizerOverlay>())
{
    const std::string path = Globals::APPLICATION_PATH + Globals::RESOURCES_PATH + Globals::CONNECTING_IMAGE_FILE;
    m_connectingOverlay = std::make_shared<ConnectingOverlay>(QString::fromUtf8(path.c_str()));
    if (IRenderState* render = renderState()) {
        render->installOverlay("Colorizer", m_colorizerOverlay);
        render->installOverlay("Connecting", m_connectingOverlay);
    }
}

DecoderState::~DecoderState()
{
    // The model is releasing its components: the surface goes without being shown again.
    release(false);
    m_decoder.shutDown();
}

IRenderState* DecoderState::renderState()
{
    try {
        return &getParent()->getComponent<IRenderState>();
    } catch (const Utilities::Exception&) {
        return nullptr;
    }
}

std::shared_ptr<DecodeWaiter> DecoderState::waiter()
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_waiter;
}

std::shared_ptr<Utilities::Rendering::IRenderResource> DecoderState::getPrimarySurface()
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_primarySurface;
}

void DecoderState::countFinished()
{
    if (const auto w = waiter())
        w->incrementDecodeCount(&m_session);
}

void DecoderState::widenUpdateRegion(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const Utilities::Pixel::Rectangle rect(Utilities::Pixel::Point(x, y), width, height);
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_updateRegion = m_updateRegion.isEmpty() ? rect : m_updateRegion.unite(rect);
}

void DecoderState::renderSurface(const SurfacePtr& surface, bool flag1)
{
    IRenderState* render = renderState();
    const auto renderer = render ? render->getRenderer() : nullptr;
    if (!renderer || !surface)
        return;
    SurfacePtr shown = surface;
    renderer->updateWithSurface(shown, flag1, false);
}

// ---- Life cycle ----

void DecoderState::onConnect()
{
    std::lock_guard<std::mutex> lifecycle(m_lifecycleMutex);
    if (m_accepting) {
        LOG_WARN("DecoderState::onConnect: already connected");
        return;
    }
    m_connectingOverlay->setActive(true);
    initializePrimarySurface();
    auto waiter = std::make_shared<DecodeWaiter>(m_batchStallLimit);
    auto thread = std::make_shared<boost::thread>([this] { updateImageWorkerThread(); });
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_waiter = std::move(waiter);
        m_workerThread = std::move(thread);
        m_updateRegion = Utilities::Pixel::Rectangle();
    }
    m_batchResults = 0;
    m_accepting = true;
    emit signalImageUpdated();
}

void DecoderState::onDisconnect()
{
    release(true);
}

void DecoderState::release(bool showCleared)
{
    std::lock_guard<std::mutex> lifecycle(m_lifecycleMutex);
    m_accepting = false;
    if (const auto w = waiter())
        w->disconnect();
    // The worker still collects results here, so jobs in progress can finish into the surface
    // they were given before it goes.
    drainDecoder(true);
    stopWorker();
    SurfacePtr surface;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_waiter.reset();
        surface = std::move(m_primarySurface);
        m_primarySurface.reset();
    }
    if (surface && showCleared) {
        try {
            clearPrimarySurface(surface);
        } catch (const std::exception& e) {
            LOG_ERROR(e.what());
        }
    }
}

void DecoderState::drainDecoder(bool dropQueued)
{
    std::lock_guard<std::mutex> write(m_writeMutex);
    if (dropQueued)
        m_decoder.emptyInputQueue();
    bool collecting;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        collecting = m_workerThread != nullptr;
    }
    // Without a collector a full result queue would hold the workers; jobs only exist while the
    // worker runs, so there is nothing to wait for then.
    if (collecting)
        m_decoder.waitUntilJobsDecoded();
}

void DecoderState::stopWorker()
{
    std::shared_ptr<boost::thread> thread;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        thread = std::move(m_workerThread);
        m_workerThread.reset();
    }
    if (thread) {
        thread->interrupt();
        thread->join();
    }
    m_decoder.emptyOutputQueue();
}

// ---- Primary surface ----

void DecoderState::initializePrimarySurface()
{
    IRenderState* render = renderState();
    const auto renderer = render ? render->getRenderer() : nullptr;
    const auto factory = renderer ? renderer->getSurfaceFactory() : nullptr;
    if (!factory) {
        LOG_WARN("DecoderState::initializePrimarySurface: no surface factory; legacy image updates are dropped");
        return;
    }
    try {
        SurfacePtr surface = factory->createDataSurface();
        auto attributes = surface->getAttributes();
        const QSize size = getParent()->getComponent<IResolutionState>().getResolution();
        attributes.width = static_cast<uint32_t>(std::max(0, size.width()));
        attributes.height = static_cast<uint32_t>(std::max(0, size.height()));
        attributes.blended = 0;
        surface->setAttributes(attributes);
        {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            m_primarySurface = surface;
        }
        clearPrimarySurface(surface);
    } catch (const std::exception& e) {
        // Without a surface the connection runs on; its legacy image updates are dropped.
        LOG_ERROR("DecoderState::initializePrimarySurface: " << e.what());
    }
}

void DecoderState::resizePrimarySurface(int width, int height)
{
    const SurfacePtr surface = getPrimarySurface();
    if (!surface)
        return;
    if (width < 0 || height < 0) {
        LOG_ERROR("DecoderState::resizePrimarySurface: size " << width << "x" << height << " is negative");
        return;
    }
    try {
        std::lock_guard<std::mutex> write(m_writeMutex);
        // Queued jobs point into the present pixels, which the new size replaces.
        bool collecting;
        {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            collecting = m_workerThread != nullptr;
        }
        if (collecting)
            m_decoder.waitUntilJobsDecoded();
        auto attributes = surface->getAttributes();
        attributes.width = static_cast<uint32_t>(width);
        attributes.height = static_cast<uint32_t>(height);
        surface->setAttributes(attributes);
        clearPrimarySurface(surface);
    } catch (const std::exception& e) {
        LOG_ERROR("DecoderState::resizePrimarySurface: " << e.what());
    }
}

void DecoderState::clearPrimarySurface(const SurfacePtr& surface)
{
    if (!surface)
        return;
    surface->fill(Utilities::Rendering::Color{0, 0, 0, 255});
    const auto attributes = surface->getAttributes();
    surface->notifyOfUpdate(0, 0, attributes.width, attributes.height);
    renderSurface(surface, false);
}

std::shared_ptr<Utilities::Bitmap> DecoderState::getPrimarySurfaceAsBitmap(int x, int y, int width, int height)
{
    const SurfacePtr surface = getPrimarySurface();
    if (!surface)
        throw Utilities::Exception("Display buffer not yet initialized");
    return surface->getAsBitmap(x, y, static_cast<unsigned>(std::max(0, width)),
                                static_cast<unsigned>(std::max(0, height)));
}

void DecoderState::setColorizerOverlayEnabled(bool enabled)
{
    m_colorizerOverlay->setActive(enabled);
}

void DecoderState::setConnectingOverlayEnabled(bool enabled)
{
    m_connectingOverlay->setActive(enabled);
}

} // namespace Receiver
