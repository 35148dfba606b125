#include "core/LegacyProtocol/Receiver/Services/ReceiverService.h"

#include "core/LegacyProtocol/RangeCheck.h"
#include "core/LegacyProtocol/Receiver/Services/WireChecks.h"
#include "core/LegacyProtocol/Translations.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <Ice/LocalException.h>
#include <IceUtil/UUID.h>

#include <chrono>
#include <sstream>
#include <utility>

namespace {

const char* const kVideo = "Legacy Receiver Video";
const char* const kControl = "Legacy Receiver Control";
const char* const kFloor = "Legacy Receiver Floor Control";

[[noreturn]] void notSupported(const char* feature)
{
    throw Ice::FeatureNotSupportedException(__FILE__, __LINE__, feature);
}

[[noreturn]] void protocolError(const std::string& text)
{
    LOG_ERROR("protocol error: " << text);
    throw Utilities::Exception(text);
}

} // namespace

// One pending PAM reply: answered exactly once, by the thread or by shutdown.
struct ReceiverService::PamExchange {
    std::mutex mutex;
    std::condition_variable finished;
    bool answered = false;
    bool done = false;
    Receiver::AMD_IReceiverIntf_getPamResponsePtr callback;

    // Runs answer unless the exchange was answered before; Ice errors of the reply are dropped
    // (the connection or communicator may be gone).
    void answer(const std::function<void(const Receiver::AMD_IReceiverIntf_getPamResponsePtr&)>& reply)
    {
        Receiver::AMD_IReceiverIntf_getPamResponsePtr taken;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (answered) {
                return;
            }
            answered = true;
            taken.swap(callback);
        }
        try {
            reply(taken);
        } catch (const std::exception& error) {
            LOG_DEBUG("PAM reply not delivered: " << error.what());
        }
    }
};

ReceiverService::ReceiverService() : ReceiverService(Limits()) {}

ReceiverService::ReceiverService(Limits limits) : m_limits(limits), m_pieceBuffers(limits.pieceBuffers)
{
    m_identity.name = IceUtil::generateUUID();
    m_frameThread = std::thread([this] { frameLoop(); });
}

ReceiverService::~ReceiverService()
{
    shutdown();
}

void ReceiverService::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_stopping = true;
    }
    m_queueChanged.notify_all();
    m_workArrived.notify_all();
    if (m_frameThread.joinable() && m_frameThread.get_id() != std::this_thread::get_id()) {
        m_frameThread.join();
    }
    reapPamThreads(true);
}

std::weak_ptr<IReceiverControlRouter> ReceiverService::installRouter(std::weak_ptr<IReceiverControlRouter> router)
{
    std::lock_guard<std::mutex> lock(m_routerMutex);
    std::swap(router, m_controlRouter);
    return router;
}

std::weak_ptr<IReceiverFloorControlRouter>
ReceiverService::installRouter(std::weak_ptr<IReceiverFloorControlRouter> router)
{
    std::lock_guard<std::mutex> lock(m_routerMutex);
    std::swap(router, m_floorRouter);
    return router;
}

std::weak_ptr<IReceiverVideoRouter> ReceiverService::installRouter(std::weak_ptr<IReceiverVideoRouter> router)
{
    std::lock_guard<std::mutex> lock(m_routerMutex);
    std::swap(router, m_videoRouter);
    return router;
}

Ice::Identity ReceiverService::ident()
{
    return m_identity;
}

Ice::Identity ReceiverService::iceIdent()
{
    return m_identity;
}

std::shared_ptr<IReceiverControlRouter> ReceiverService::controlRouter()
{
    std::lock_guard<std::mutex> lock(m_routerMutex);
    auto router = m_controlRouter.lock();
    if (!router) {
        notSupported(kControl);
    }
    return router;
}

std::shared_ptr<IReceiverFloorControlRouter> ReceiverService::floorRouter()
{
    std::lock_guard<std::mutex> lock(m_routerMutex);
    auto router = m_floorRouter.lock();
    if (!router) {
        notSupported(kFloor);
    }
    return router;
}

void ReceiverService::requireVideoRouter()
{
    std::lock_guard<std::mutex> lock(m_routerMutex);
    if (m_videoRouter.expired()) {
        notSupported(kVideo);
    }
}

void ReceiverService::queueVideo(const char* operation, std::size_t bytes, VideoCall call, int pieces,
                                 Handover handover)
{
    VideoJob job;
    job.bytes = bytes;
    job.call = std::move(call);
    queueJob(operation, std::move(job), pieces, handover);
}

void ReceiverService::queueJob(const char* operation, VideoJob job, int pieces, Handover handover)
{
    const std::size_t bytes = job.bytes;
    requireVideoRouter();
    std::unique_lock<std::mutex> lock(m_queueMutex);
    const auto roomFor = [&] {
        return m_stopping || m_queue.empty() || m_queuedBytes + bytes <= m_limits.maxQueuedBytes;
    };
    if (!roomFor()) {
        // Calls held for their frame's end take room too: the frame thread must start on them,
        // or this sender would wait for room only it can free.
        if (m_frameWaiting) {
            m_frameWaiting = false;
            m_workArrived.notify_one();
        }
        ++m_roomWaiters;
        const bool room = m_queueChanged.wait_for(lock, std::chrono::milliseconds(m_limits.queueWaitMs), roomFor);
        --m_roomWaiters;
        if (!room) {
            std::ostringstream text;
            text << operation << ": " << m_queuedBytes << " bytes still wait for the display after "
                 << m_limits.queueWaitMs << " ms, limit " << m_limits.maxQueuedBytes << " bytes";
            lock.unlock();
            protocolError(text.str());
        }
    }
    if (m_stopping) {
        lock.unlock();
        notSupported(kVideo);
    }
    m_piecesInFrame += pieces;
    m_queuedBytes += bytes;
    m_queue.push_back(std::move(job));
    bool wake = false;
    if (m_frameWaiting) {
        m_heldBytes += bytes;
        wake = handover == Handover::Now || m_heldBytes >= m_limits.handOverBytes;
        // One wake is enough: the thread takes everything queued when it runs.
        m_frameWaiting = !wake;
    }
    lock.unlock();
    if (wake) {
        m_workArrived.notify_one();
    }
}

void ReceiverService::frameLoop()
{
    // Swapped with the queue, so both keep their capacity and steady frames allocate no slot.
    std::vector<VideoJob> taken;
    std::unique_lock<std::mutex> lock(m_queueMutex);
    for (;;) {
        if (m_queue.empty() && !m_stopping) {
            m_frameWaiting = true;
            m_workArrived.wait(lock, [this] { return m_stopping || (!m_frameWaiting && !m_queue.empty()); });
            m_frameWaiting = false;
        }
        if (m_stopping) {
            m_queue.clear();
            m_queuedBytes = 0;
            m_queueChanged.notify_all();
            return;
        }
        taken.swap(m_queue);
        m_heldBytes = 0;
        m_frameBusy = true;
        lock.unlock();
        std::size_t doneBytes = 0;
        for (VideoJob& job : taken) {
            std::shared_ptr<IReceiverVideoRouter> router;
            {
                std::lock_guard<std::mutex> routerLock(m_routerMutex);
                router = m_videoRouter.lock();
            }
            // A router removed after the call was accepted: the call is dropped like a oneway
            // request to a vanished object.
            if (router) {
                try {
                    if (job.isPiece) {
                        const Piece& piece = job.piece;
                        router->putImageUpdate(piece.codec, piece.x, piece.y, piece.width, piece.height, piece.data);
                    } else {
                        job.call(*router);
                    }
                } catch (const std::exception& error) {
                    LOG_ERROR("video router failed: " << error.what());
                }
            }
            router.reset();
            // The router had the bytes only for the call; the buffer carries the next piece.
            m_pieceBuffers.recycle(std::move(job.piece.data));
            job.call = nullptr;
            doneBytes += job.bytes;
            if (m_roomWaiters.load() > 0) {
                std::lock_guard<std::mutex> roomLock(m_queueMutex);
                m_queuedBytes -= doneBytes;
                doneBytes = 0;
                m_queueChanged.notify_all();
            }
        }
        taken.clear();
        lock.lock();
        m_queuedBytes -= doneBytes;
        m_frameBusy = false;
        m_queueChanged.notify_all();
    }
}

bool ReceiverService::drain(int limitMs)
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    // Calls held for a frame's end that never came are handed over now.
    if (m_frameWaiting && !m_queue.empty()) {
        m_frameWaiting = false;
        m_workArrived.notify_one();
    }
    return m_queueChanged.wait_for(lock, std::chrono::milliseconds(limitMs),
                                   [this] { return m_queue.empty() && !m_frameBusy; });
}

void ReceiverService::beginImageUpdate(const Ice::Current&)
{
    {
        // A new frame: pieces of an unfinished one no longer count.
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_piecesInFrame = 0;
    }
    queueVideo(
        "beginImageUpdate", 0, [](IReceiverVideoRouter& router) { router.beginImageUpdate(); }, 0,
        Handover::WithFrameEnd);
}

void ReceiverService::putImage(const Imagery::IImage& image, const Ice::Current&)
{
    const short x = LegacyProtocol::narrowToShort("putImage x", image.x);
    const short y = LegacyProtocol::narrowToShort("putImage y", image.y);
    const short width = LegacyProtocol::narrowToShort("putImage width", image.width);
    const short height = LegacyProtocol::narrowToShort("putImage height", image.height);
    WireChecks::checkImagePiece(image.codec, x, y, width, height, image.data.size());
    // Every caller is Ice's dispatch, which unmarshals the image record for this call alone and
    // drops it unread once this returns, so its bytes are taken over instead of copied.
    std::vector<unsigned char>& unmarshalled = const_cast<LegacyProtocol::WireBytes&>(image.data);
    queuePiece(image.codec, x, y, width, height, std::move(unmarshalled), Handover::Now);
}

void ReceiverService::putImageUpdate(OrvCodec::ImageCodec codec, Ice::Short x, Ice::Short y, Ice::Short width,
                                     Ice::Short height, const LegacyProtocol::WireByteView& data, const Ice::Current&)
{
    WireChecks::checkImagePiece(codec, x, y, width, height, data.size());
    // The bytes lie in Ice's message buffer only while this runs: the one copy of a piece on
    // the receiving side goes into a recycled buffer.
    queuePiece(codec, x, y, width, height, m_pieceBuffers.copy(data.begin(), data.end()), Handover::WithFrameEnd);
}

void ReceiverService::queuePiece(OrvCodec::ImageCodec codec, short x, short y, short width, short height,
                                 std::vector<unsigned char> data, Handover handover)
{
    VideoJob job;
    job.bytes = data.size();
    job.isPiece = true;
    job.piece.codec = Translations::translate(codec);
    job.piece.x = x;
    job.piece.y = y;
    job.piece.width = width;
    job.piece.height = height;
    job.piece.data = std::move(data);
    queueJob("putImageUpdate", std::move(job), 1, handover);
}

void ReceiverService::isPutImageUpdateSupported(const Ice::Current&) {}

void ReceiverService::putCopy(Ice::Short sourceX, Ice::Short sourceY, Ice::Short width, Ice::Short height,
                              Ice::Short destinationX, Ice::Short destinationY, const Ice::Current&)
{
    queueVideo(
        "putCopy", 0,
        [=](IReceiverVideoRouter& router) {
            router.putCopy(sourceX, sourceY, width, height, destinationX, destinationY);
        },
        1, Handover::WithFrameEnd);
}

void ReceiverService::endImageUpdate(Ice::Int pieceCount, const Ice::Current&)
{
    requireVideoRouter();
    if (pieceCount < 0 || pieceCount > m_limits.maxPiecesPerFrame) {
        std::ostringstream text;
        text << "endImageUpdate pieceCount " << pieceCount << " is outside 0.." << m_limits.maxPiecesPerFrame;
        protocolError(text.str());
    }
    long long sent = 0;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        sent = m_piecesInFrame;
        m_piecesInFrame = 0;
    }
    int count = pieceCount;
    if (pieceCount > sent) {
        // Waiting for pieces that were never sent would stall the display for good.
        LOG_ERROR("protocol error: endImageUpdate pieceCount " << pieceCount << " exceeds the " << sent
                                                               << " pieces sent since beginImageUpdate");
        count = static_cast<int>(sent);
    }
    queueVideo("endImageUpdate", 0, [count](IReceiverVideoRouter& router) { router.endImageUpdate(count); });
}

void ReceiverService::setCursorShape(const Cursors::ICursorShapeData& shape, const Ice::Current&)
{
    WireChecks::checkCursorShape(shape);
    auto domain = std::make_shared<LegacyProtocol::ICursorShapeData>(Translations::translate(shape));
    const std::size_t bytes = domain->andMask.data.size() + domain->xorMask.data.size();
    queueVideo("setCursorShape", bytes, [domain](IReceiverVideoRouter& router) { router.setCursorShape(*domain); });
}

void ReceiverService::setCursorPosition(Ice::Short x, Ice::Short y, const Ice::Current&)
{
    queueVideo("setCursorPosition", 0, [x, y](IReceiverVideoRouter& router) { router.setCursorPosition(x, y); });
}

void ReceiverService::changeDisplayResolution(const Sender::IDisplayPropertiesPtr& resolution, const Ice::Current&)
{
    const auto size = Translations::translate(resolution);
    queueVideo("changeDisplayResolution", 0,
               [size](IReceiverVideoRouter& router) { router.changeDisplayResolution(size); });
}

void ReceiverService::setFloorOwner(bool floorOwner, const Ice::Current&)
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    floorRouter()->setFloorOwner(floorOwner);
}

void ReceiverService::getPamResponse_async(const Receiver::AMD_IReceiverIntf_getPamResponsePtr& callback,
                                           const Receiver::PamMessageSeq& messages, const Ice::Current&)
{
    std::shared_ptr<IReceiverControlRouter> router;
    {
        std::lock_guard<std::mutex> lock(m_controlMutex);
        router = controlRouter();
    }
    reapPamThreads(false);
    auto exchange = std::make_shared<PamExchange>();
    exchange->callback = callback;
    std::lock_guard<std::mutex> lock(m_pamMutex);
    // The thread holds only its own exchange, the router and the prompts, never the service.
    std::thread thread([exchange, router, messages]() mutable {
        try {
            const auto prompts = Translations::translate(messages);
            std::vector<std::string> responses;
            router->getPamResponse(prompts, responses);
            exchange->answer(
                [&](const Receiver::AMD_IReceiverIntf_getPamResponsePtr& cb) { cb->ice_response(responses); });
        } catch (const std::exception& error) {
            LOG_ERROR("PAM router failed: " << error.what());
            exchange->answer([](const Receiver::AMD_IReceiverIntf_getPamResponsePtr& cb) { cb->ice_exception(); });
        }
        router.reset();
        std::lock_guard<std::mutex> doneLock(exchange->mutex);
        exchange->done = true;
        exchange->finished.notify_all();
    });
    m_pamThreads.emplace_back(exchange, std::move(thread));
}

void ReceiverService::reapPamThreads(bool all)
{
    std::list<std::pair<std::shared_ptr<PamExchange>, std::thread>> finished;
    {
        std::lock_guard<std::mutex> lock(m_pamMutex);
        for (auto it = m_pamThreads.begin(); it != m_pamThreads.end();) {
            bool done = false;
            {
                std::lock_guard<std::mutex> doneLock(it->first->mutex);
                done = it->first->done;
            }
            if (done || all) {
                finished.splice(finished.end(), m_pamThreads, it++);
            } else {
                ++it;
            }
        }
    }
    for (auto& entry : finished) {
        auto& exchange = entry.first;
        exchange->answer([](const Receiver::AMD_IReceiverIntf_getPamResponsePtr& cb) {
            cb->ice_exception(Ice::ObjectNotExistException(__FILE__, __LINE__));
        });
        std::unique_lock<std::mutex> doneLock(exchange->mutex);
        if (exchange->finished.wait_for(doneLock, std::chrono::milliseconds(m_limits.pamJoinMs),
                                        [&] { return exchange->done; })) {
            doneLock.unlock();
            entry.second.join();
        } else {
            // The router is still waiting for its user; its reply is cancelled and the thread
            // touches nothing of this service, so it may finish on its own.
            LOG_WARN("PAM router still busy at shutdown; its reply was cancelled");
            doneLock.unlock();
            entry.second.detach();
        }
    }
}

void ReceiverService::sync(const Ice::Current&)
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    controlRouter()->sync();
}

void ReceiverService::disconnect(const Ice::Current&)
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    controlRouter()->disconnect();
}

void ReceiverService::reconnect(const std::string& cookie, const Ice::Current&)
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    controlRouter()->reconnect(cookie);
}

void ReceiverService::setReconnectCookie(const std::string& cookie, const Ice::Current&)
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    controlRouter()->setReconnectCookie(cookie);
}

void ReceiverService::getHostName(std::string& hostName, const Ice::Current&)
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    controlRouter()->getHostName(hostName);
}

std::string ReceiverService::getVordaReceiverVersion(const Ice::Current&)
{
    std::lock_guard<std::mutex> lock(m_controlMutex);
    return controlRouter()->getVordaReceiverVersion();
}

void ReceiverService::isConnectionCompleteSupported(const Ice::Current&) {}

void ReceiverService::lensEnableEvent(const Ice::Current&)
{
    queueVideo("lensEnableEvent", 0, [](IReceiverVideoRouter& router) { router.lensEnabled(); });
}

void ReceiverService::lensDisableEvent(const Ice::Current&)
{
    queueVideo("lensDisableEvent", 0, [](IReceiverVideoRouter& router) { router.lensDisabled(); });
}

void ReceiverService::lensViewportEvent(const Sender::IIceLensRectSeq& viewports, const Ice::Current&)
{
    auto domain = Translations::translate(viewports);
    queueVideo("lensViewportEvent", 0, [domain](IReceiverVideoRouter& router) { router.lensViewport(domain); });
}
