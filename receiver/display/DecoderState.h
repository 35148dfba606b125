#pragma once

#include "IDecoderState.h"
#include "utilities/Bitmap/PixelRectangle.h"
#include "video/decoder/ThreadedDecoder.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace boost {
class thread;
}

namespace Receiver {

class ColorizerOverlay;
class ConnectingOverlay;
class DecodeWaiter;
class IDisplaySession;
class IRenderState;

// The display end of the legacy image-update protocol: the primary surface (the remote screen),
// the threaded decoder that writes encoded rectangles into it, a worker thread that collects the
// decoded rectangles, and the batch end that hands the surface to the renderer. Owns the
// "Colorizer" and "Connecting" overlays.
//
// Threads: decodeUpdate, performCopy, endImageUpdate and updatePrimarySurface come from Ice
// threads; the decoder's pool writes pixels; the worker thread counts results; the life-cycle
// calls and resizePrimarySurface come from the UI thread or the resolution state's caller.
//
// Every rectangle and copy is checked against the primary surface itself before it is applied.
// No decode job outlives the memory it writes into: a resize and a disconnect first let the
// queued jobs finish (a disconnect drops those not yet started), with new updates held off, and
// each job keeps the surface object alive. Updates that arrive while there is no surface (before
// onConnect, after onDisconnect) are counted as finished and dropped with a log line.
class DecoderState : public IDecoderState {
    Q_OBJECT

public:
    // The decoder pool gets the session's thread count (throws Utilities::Exception for a negative
    // one). The render state must already be in the model.
    DecoderState(IDisplayModel* parent, IDisplaySession& session,
                 std::chrono::milliseconds batchStallLimit = std::chrono::milliseconds(10000));
    ~DecoderState() override;

    void initialize() override {}
    void onConnect() override;
    void onDisconnect() override;

    void decodeUpdate(LegacyProtocol::ImageCodec codec, int x, int y, int width, int height, const unsigned char* data,
                      int length) override;
    void performCopy(short dstX, short dstY, short width, short height, short srcX, short srcY) override;
    void endImageUpdate(int count) override;
    void intermediateEnd() override;
    bool isDecoding() override { return m_decoding; }
    int getCopyUpdates() override { return m_copyUpdates; }
    int getModifyUpdates() override { return m_modifyUpdates; }
    void resizePrimarySurface(int width, int height) override;
    // Throws Utilities::Exception "Display buffer not yet initialized" without a primary surface.
    std::shared_ptr<Utilities::Bitmap> getPrimarySurfaceAsBitmap(int x, int y, int width, int height) override;
    // A whole image of 4-byte pixels in rows of equal length; `length` bytes at `data` are read at
    // most, and an image too short for the surface is refused with an ERROR line.
    void updatePrimarySurface(const unsigned char* data, int length) override;
    std::shared_ptr<Utilities::Rendering::IRenderResource> getPrimarySurface() override;
    void setColorizerOverlayEnabled(bool enabled) override;
    void setConnectingOverlayEnabled(bool enabled) override;

    // Decode jobs waiting for a worker.
    size_t queuedJobs() const { return m_decoder.queuedJobs(); }

private:
    using SurfacePtr = std::shared_ptr<Utilities::Rendering::IRenderResource>;

    void updateImageWorkerThread();
    void handleDecodeResult(const OrvCodec::DecodeResultElement& result);
    bool wantsIntermediateEnd(const Utilities::Pixel::Rectangle& rect);
    void initializePrimarySurface();
    void clearPrimarySurface(const SurfacePtr& surface);
    void countFinished();
    void widenUpdateRegion(int x, int y, int width, int height);
    void renderSurface(const SurfacePtr& surface, bool flag1);
    void drainDecoder(bool dropQueued);
    void stopWorker();
    void release(bool showCleared);
    std::shared_ptr<DecodeWaiter> waiter();
    IRenderState* renderState();

    IDisplaySession& m_session;
    const std::chrono::milliseconds m_batchStallLimit;
    OrvCodec::ThreadedDecoder m_decoder;
    std::atomic<bool> m_decoding{false};
    std::atomic<int> m_copyUpdates{0};
    std::atomic<int> m_modifyUpdates{0};
    // Results collected in the current batch; the partial-render rule reads it.
    std::atomic<int> m_batchResults{0};
    // True between onConnect and onDisconnect: updates are applied only then.
    std::atomic<bool> m_accepting{false};

    // Guards the pointers below and the update region; held only for short steps.
    std::mutex m_stateMutex;
    std::shared_ptr<DecodeWaiter> m_waiter;
    std::shared_ptr<boost::thread> m_workerThread;
    SurfacePtr m_primarySurface;
    Utilities::Pixel::Rectangle m_updateRegion;

    // Held by whoever writes into or reshapes the surface's memory: job submission, copies and
    // whole images against resizes and the disconnect's drain. Never taken by the worker thread,
    // so a submitter waiting for room in the job queue cannot stall the results that make room.
    std::mutex m_writeMutex;
    // Serialises onConnect and onDisconnect, which may come from different threads.
    std::mutex m_lifecycleMutex;

    std::shared_ptr<ColorizerOverlay> m_colorizerOverlay;
    std::shared_ptr<ConnectingOverlay> m_connectingOverlay;
    std::atomic<unsigned> m_droppedUpdates{0};
};

} // namespace Receiver
