#pragma once

#include "Extensions/Kinetra/Pipeline/IEncodePipeline.h"
#include "Extensions/Kinetra/VideoComponents/CxxGate.h"
#include "core/LegacyProtocol/ImageCodec.h"
#include "utilities/Statistics/ExecutionDataTrackerHelper.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IConnection;
class IReceiverProxy;
class DisplayStreamPipelineObserver;

// Joins a connection's per-source DisplayStream pipelines into the one image stream of the legacy
// receiver interface: every piece of every source becomes a putImageUpdate in desktop coordinates,
// and once every source has ended its frame (each waits at most kFrameEndWait for the others) one
// endImageUpdate counting them all closes the image, sent with its pieces in one batch flush. A
// merged image consumes one of the receiver's outstanding requests; the pipelines produce only
// while one is outstanding.
//
// The pieces of an image wait here until it closes. An image that cannot be sent (no request
// outstanding, the connection not up, no piece) is dropped whole: its pieces never reach the
// receiver, and every source's next frame is a full one, so no area is lost.
//
// Held by std::shared_ptr (create); its pipeline observers reach it weakly. Threads: the
// pipelines' threads (addPiece, onEndImage), Ice server threads (imageRequested), the layout
// thread (updateSources, clear). One mutex guards the observers, pipelines and gate and is never
// held while a pipeline or an observer is called; another guards the waiting pieces and the
// sending of an image.
class DisplayStreamPipelineMerger : public std::enable_shared_from_this<DisplayStreamPipelineMerger> {
public:
    using Pipelines = std::map<unsigned short, std::shared_ptr<Pipeline::IEncodePipeline>>;
    using Origin = std::pair<int, int>;
    using OriginSource = std::function<Origin()>;
    static constexpr std::chrono::milliseconds kFrameEndWait{250};

    struct Piece {
        LegacyProtocol::ImageCodec codec = LegacyProtocol::RAW;
        short x = 0, y = 0, width = 0, height = 0;
        std::vector<unsigned char> bytes;
    };

    // Throws Utilities::Exception "Invalid connection supplied" or "Invalid receiver proxy supplied".
    // origin gives the virtual desktop's top-left corner, read at every updateSources; frameEndWait
    // is how long a source's frame end waits for the others (tests give it other values).
    static std::shared_ptr<DisplayStreamPipelineMerger> create(IConnection* connection,
                                                               std::shared_ptr<IReceiverProxy> proxy,
                                                               OriginSource origin,
                                                               std::chrono::milliseconds frameEndWait = kFrameEndWait);
    virtual ~DisplayStreamPipelineMerger();
    DisplayStreamPipelineMerger(const DisplayStreamPipelineMerger&) = delete;
    DisplayStreamPipelineMerger& operator=(const DisplayStreamPipelineMerger&) = delete;

    // Disconnects and forgets the sources; a frame end waiting for the others returns at once and
    // the pieces not yet sent are dropped.
    virtual void clear();
    // One pipeline observer per source, in source id order, and a gate for that many frame ends.
    virtual void updateSources(const Pipelines& pipelines);
    // A source ended its frame after handing over `pieces` pieces; returns when the image is
    // closed or the wait has run out.
    virtual void onEndImage(unsigned int pieces);
    virtual bool requestMade() const;
    virtual void imageRequested(bool full);

    // A checked piece of the image being merged.
    void addPiece(Piece piece);

    std::int32_t outstandingRequests() const { return m_outstanding->load(); }
    std::size_t observerCount() const;
    std::vector<std::shared_ptr<DisplayStreamPipelineObserver>> observers() const;

private:
    DisplayStreamPipelineMerger(IConnection* connection, std::shared_ptr<IReceiverProxy> proxy, OriginSource origin,
                                std::chrono::milliseconds frameEndWait);
    void endOfImage();
    void requestFullFromAll();

    IConnection* m_connection;
    std::shared_ptr<IReceiverProxy> m_proxy;
    OriginSource m_origin;
    const std::chrono::milliseconds m_frameEndWait;
    const std::string m_issuer;
    // Shared with the pipeline observers, whose pacing question reads it.
    std::shared_ptr<std::atomic<std::int32_t>> m_outstanding = std::make_shared<std::atomic<std::int32_t>>(0);

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<DisplayStreamPipelineObserver>> m_observers;
    std::shared_ptr<Cxx::gate> m_gate;
    Pipelines m_pipelines;

    std::mutex m_piecesMutex;
    std::vector<Piece> m_pieces;
    Utilities::ExecutionDataTrackerHelper m_statistics;
};
