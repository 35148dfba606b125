#pragma once

#include "Extensions/Kinetra/Pipeline/VideoSourceObserver.h"
#include "core/LegacyProtocol/ImageCodec.h"
#include "utilities/Statistics/ExecutionDataTrackerHelper.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IConnection;
class IReceiverProxy;
class DisplayStreamPipelineMerger;

// One source's observer of its DisplayStream encode pipeline, made and owned by the connection's
// merger (the pipeline holds it weakly). Each encoded piece is checked and moved from the source's
// coordinates into the desktop's, then handed to the merger, which sends the merged image; a
// frame's end reports how many pieces were accepted. A piece is refused, with a log line, when its
// header is short, its codec id names no legacy codec, or its place or size does not fit the
// receiver's 16-bit fields; the frame after a refusal is a full one.
//
// The pipeline says yes to a frame only while the receiver has a request outstanding, or once the
// observer has been disconnected (which must never hold a pipeline back).
//
// Threads: streamProduced and updateFinished on the pipeline's threads, serialised by one mutex
// that updateFinished holds while the merger waits for the other sources; imageRequested and
// onDisconnect on the threads of the merger's callers. The merger is reached through a weak
// reference held for the length of each call, so it outlives a call that is still running on it.
class DisplayStreamPipelineObserver : public Pipeline::VideoSourceObserver {
public:
    using CodecTable = std::map<std::uint8_t, LegacyProtocol::ImageCodec>;
    // The chunk header's first record: a 32-bit kind, then x, y, width and height.
    static constexpr std::size_t kRecordSize = 20;

    // Throws Utilities::Exception "Invalid connection supplied" or "Invalid receiver proxy supplied".
    // desktopLeft and desktopTop are the virtual desktop's top-left corner.
    // requests is the merger's count of outstanding image requests.
    DisplayStreamPipelineObserver(int sourceId, IConnection* connection, std::shared_ptr<IReceiverProxy> proxy,
                                  std::weak_ptr<DisplayStreamPipelineMerger> merger,
                                  std::shared_ptr<const std::atomic<std::int32_t>> requests, CodecTable codecs,
                                  int desktopLeft, int desktopTop);
    ~DisplayStreamPipelineObserver() override;

    void onStreamStarted(const StreamInfo& info) override;
    void onStreamStopped(int, const std::string&) override {}
    std::string getId() override;
    void streamProduced(const Pipeline::EncodedData& chunk) override;
    void updateFinished(const std::vector<Pipeline::EncodedData>& chunks) override;
    bool isReadyForNextFrame() override;

    void imageRequested(bool full);
    // From now on sends nothing and reports itself ready, waking a waiting pipeline.
    void onDisconnect();

    bool attached() const { return m_attached.load(); }
    int sourceId() const { return m_sourceId; }

private:
    // Why a piece cannot be sent, or empty.
    std::string refusal(const Pipeline::EncodedData& chunk, std::int64_t x, std::int64_t y, std::int64_t width,
                        std::int64_t height) const;

    std::mutex m_mutex;
    const int m_sourceId;
    IConnection* m_connection;
    std::shared_ptr<IReceiverProxy> m_proxy;
    CodecTable m_codecs;
    std::string m_id;
    std::weak_ptr<DisplayStreamPipelineMerger> m_merger;
    // Read by the pacing question, which runs under the base's callback mutex: taking a share of
    // the merger there could end the merger, whose clear() needs that mutex.
    std::shared_ptr<const std::atomic<std::int32_t>> m_requests;
    int m_desktopLeft;
    int m_desktopTop;
    StreamInfo m_stream;
    std::atomic<bool> m_attached{true};
    // Pieces of the current frame handed to the merger.
    std::uint32_t m_framePieces = 0;
    Utilities::ExecutionDataTrackerHelper m_statistics;
};
