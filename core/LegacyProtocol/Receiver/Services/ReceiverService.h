#pragma once

#include "core/LegacyProtocol/Receiver/Services/IReceiverService.h"
#include "core/LegacyProtocol/Receiver/Services/ImageBufferPool.h"

#include <IReceiverIntf.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The receiver's servant of Receiver::IReceiverIntf: forwards each sender callback, translated
// and checked, to the router of its group, and fails with Ice::FeatureNotSupportedException
// ("Legacy Receiver Video", "Legacy Receiver Control", "Legacy Receiver Floor Control") when that
// router is missing or gone. The probes isPutImageUpdateSupported and isConnectionCompleteSupported
// always succeed.
//
// Threads: Slice operations run on Ice server threads. Control and floor calls reach their
// routers on the calling Ice thread, serialised by one lock. Video calls are checked on the Ice
// thread and queued to the service's frame thread, which calls the video router in arrival order,
// so a slow frame never holds up sync, disconnect or the Ice thread itself. Frame order therefore
// needs the sender's requests dispatched in order (a serialised or single-threaded server pool).
// A sleeping frame thread is woken by a frame's end or a call outside a frame, not by its begin
// and pieces (up to Limits::handOverBytes of them), and never while it is awake: it takes all
// that is queued at once, so a burst of frames costs one wake, not three a frame.
// getPamResponse is answered from a thread of its own per exchange.
// Bad input (negative sizes, data that does not match a stated size, a piece count that is
// negative or above the limit, a queue that stays full) is logged at ERROR naming the field and
// the limit and fails the call with Utilities::Exception, which the sender sees as
// Ice::UnknownException; the connection stays usable.
// Ownership: held by Ice handles; routers weakly. shutdown() (also run by the destructor) stops
// the frame thread and answers pending PAM exchanges with an error.
class ReceiverService : public IReceiverService, public Receiver::IReceiverIntf {
public:
    struct Limits {
        // Bytes of image data waiting for the frame thread before the sender is held back.
        std::size_t maxQueuedBytes = 64u * 1024u * 1024u;
        // How long a sender is held back before its piece is refused.
        int queueWaitMs = 10000;
        // Bytes of a frame's pieces that may wait for its end before the frame thread is woken
        // for them, so a large frame is decoded while the rest of it arrives.
        std::size_t handOverBytes = 1024u * 1024u;
        // Pieces one endImageUpdate may announce.
        int maxPiecesPerFrame = 1 << 20;
        // How long shutdown waits for a PAM router to return before leaving its thread behind.
        int pamJoinMs = 5000;
        // Piece buffers kept for reuse once the router is done with them.
        ImageBufferPool::Limits pieceBuffers;
    };

    ReceiverService();
    explicit ReceiverService(Limits limits);
    ~ReceiverService() override;

    ReceiverService(const ReceiverService&) = delete;
    ReceiverService& operator=(const ReceiverService&) = delete;

    std::weak_ptr<IReceiverControlRouter> installRouter(std::weak_ptr<IReceiverControlRouter> router) override;
    std::weak_ptr<IReceiverFloorControlRouter>
    installRouter(std::weak_ptr<IReceiverFloorControlRouter> router) override;
    std::weak_ptr<IReceiverVideoRouter> installRouter(std::weak_ptr<IReceiverVideoRouter> router) override;
    Ice::Identity ident() override;

    // Waits until every video call queued so far has reached the router (or was dropped); false
    // after limitMs. For tests and orderly teardown.
    bool drain(int limitMs);
    // Idempotent; after it video calls are refused and PAM replies cancelled.
    void shutdown();

    void beginImageUpdate(const Ice::Current& current) override;
    void putImage(const Imagery::IImage& image, const Ice::Current& current) override;
    void putImageUpdate(OrvCodec::ImageCodec codec, Ice::Short x, Ice::Short y, Ice::Short width, Ice::Short height,
                        const LegacyProtocol::WireByteView& data, const Ice::Current& current) override;
    void isPutImageUpdateSupported(const Ice::Current& current) override;
    void putCopy(Ice::Short sourceX, Ice::Short sourceY, Ice::Short width, Ice::Short height, Ice::Short destinationX,
                 Ice::Short destinationY, const Ice::Current& current) override;
    void endImageUpdate(Ice::Int pieceCount, const Ice::Current& current) override;
    void setCursorShape(const Cursors::ICursorShapeData& shape, const Ice::Current& current) override;
    void setCursorPosition(Ice::Short x, Ice::Short y, const Ice::Current& current) override;
    void changeDisplayResolution(const Sender::IDisplayPropertiesPtr& resolution, const Ice::Current& current) override;
    void setFloorOwner(bool floorOwner, const Ice::Current& current) override;
    void getPamResponse_async(const Receiver::AMD_IReceiverIntf_getPamResponsePtr& callback,
                              const Receiver::PamMessageSeq& messages, const Ice::Current& current) override;
    void sync(const Ice::Current& current) override;
    void disconnect(const Ice::Current& current) override;
    void reconnect(const std::string& cookie, const Ice::Current& current) override;
    void setReconnectCookie(const std::string& cookie, const Ice::Current& current) override;
    void getHostName(std::string& hostName, const Ice::Current& current) override;
    std::string getVordaReceiverVersion(const Ice::Current& current) override;
    void isConnectionCompleteSupported(const Ice::Current& current) override;
    void lensEnableEvent(const Ice::Current& current) override;
    void lensDisableEvent(const Ice::Current& current) override;
    void lensViewportEvent(const Sender::IIceLensRectSeq& viewports, const Ice::Current& current) override;

    virtual Ice::Identity iceIdent();

private:
    using VideoCall = std::function<void(IReceiverVideoRouter&)>;
    // An image piece travels as data, not inside a VideoCall, so its buffer can be recycled
    // once the router returns.
    struct Piece {
        LegacyProtocol::ImageCodec codec{};
        short x = 0;
        short y = 0;
        short width = 0;
        short height = 0;
        std::vector<unsigned char> data;
    };
    struct VideoJob {
        std::size_t bytes = 0;
        VideoCall call;
        bool isPiece = false;
        Piece piece;
    };
    struct PamExchange;

    std::shared_ptr<IReceiverControlRouter> controlRouter();
    std::shared_ptr<IReceiverFloorControlRouter> floorRouter();
    void requireVideoRouter();
    // Counts a piece of the current frame; the frame state is kept in arrival order.
    // Whether a queued call wakes a sleeping frame thread at once or may wait for the frame's end.
    enum class Handover { Now, WithFrameEnd };
    void queueVideo(const char* operation, std::size_t bytes, VideoCall call, int pieces = 0,
                    Handover handover = Handover::Now);
    void queueJob(const char* operation, VideoJob job, int pieces, Handover handover);
    void queuePiece(OrvCodec::ImageCodec codec, short x, short y, short width, short height,
                    std::vector<unsigned char> data, Handover handover);
    void frameLoop();
    void reapPamThreads(bool all);

    const Limits m_limits;
    Ice::Identity m_identity;

    std::mutex m_routerMutex;
    std::weak_ptr<IReceiverControlRouter> m_controlRouter;
    std::weak_ptr<IReceiverFloorControlRouter> m_floorRouter;
    std::weak_ptr<IReceiverVideoRouter> m_videoRouter;

    // Held across every control and floor router call, so they arrive one at a time.
    std::mutex m_controlMutex;

    std::mutex m_queueMutex;
    // Room in the queue and the end of the frame thread's work, for held-back senders and drain.
    std::condition_variable m_queueChanged;
    // Work for the frame thread; notified only while it waits.
    std::condition_variable m_workArrived;
    std::vector<VideoJob> m_queue;
    ImageBufferPool m_pieceBuffers;
    std::size_t m_queuedBytes = 0;
    // Piece bytes queued since the frame thread last took the queue without waking it.
    std::size_t m_heldBytes = 0;
    bool m_frameWaiting = false;
    // Senders waiting for room: the frame thread then gives back room after every call, not
    // after all it took.
    std::atomic<int> m_roomWaiters{0};
    bool m_frameBusy = false;
    bool m_stopping = false;
    long long m_piecesInFrame = 0;
    std::thread m_frameThread;

    std::mutex m_pamMutex;
    std::list<std::pair<std::shared_ptr<PamExchange>, std::thread>> m_pamThreads;
};

using ReceiverServicePtr = IceUtil::Handle<ReceiverService>;
