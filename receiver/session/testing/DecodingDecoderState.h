#pragma once

#include "receiver/display/IDecoderState.h"
#include "receiver/display/testing/FakeStateComponents.h"
#include "video/decoder/ThreadedDecoder.h"
#include "video/decoder/testing/Surface.h"

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

namespace Receiver::Testing {

// A decoder state that really decodes: every update goes to a ThreadedDecoder whose results a
// consumer thread counts, into a padded surface (LegacyDecoderTesting::Surface); copies move
// pixels inside it when both rectangles lie on it. endImageUpdate waits until the update's pieces
// are counted, then calls onEnd (the session's count-down) and signals the image. What lies off
// the surface is counted and not drawn, as the display's decoder state does. Any thread.
class DecodingDecoderState : public Recording<IDecoderState> {
public:
    DecodingDecoderState(IDisplayModel* model, uint32_t width, uint32_t height, unsigned threads = 2)
        : Recording(model, nullptr, "decoder"), surface(width, height), m_pool(threads)
    {
        m_consumer = boost::thread([this] {
            try {
                for (;;) {
                    const auto result = m_pool.getNextDecodeResult();
                    m_pool.endDecodeResultUsage();
                    finishPiece(result.decoded);
                }
            } catch (const boost::thread_interrupted&) {
            }
        });
    }
    ~DecodingDecoderState() override
    {
        m_consumer.interrupt();
        m_consumer.join();
        m_pool.shutDown();
    }

    LegacyDecoderTesting::Surface surface;
    std::function<void()> onEnd;
    std::atomic<int> copyUpdatesAnswer{-1};
    std::atomic<int> ends{0};
    std::atomic<int> failedPieces{0};
    std::atomic<int> copies{0};
    std::atomic<int> primarySurfaceUpdates{0};
    std::atomic<int> lastPrimarySurfaceLength{-1};

    void decodeUpdate(LegacyProtocol::ImageCodec codec, int x, int y, int width, int height, const unsigned char* data,
                      int length) override
    {
        if (!inside(x, y, width, height)) {
            finishPiece(true);
            return;
        }
        m_pool.submitDecodingJob(codec, data, length, unsigned(x), unsigned(y), unsigned(width), unsigned(height),
                                 unsigned(width), surface.image());
    }
    void performCopy(short dstX, short dstY, short width, short height, short srcX, short srcY) override
    {
        ++copies;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_copiesInUpdate;
        }
        if (inside(srcX, srcY, width, height) && inside(dstX, dstY, width, height)) {
            std::vector<uint32_t> rows(size_t(width) * height);
            for (int row = 0; row < height; ++row)
                std::memcpy(&rows[size_t(row) * width], &surface.pixels[size_t(srcY + row) * surface.stride + srcX],
                            size_t(width) * 4);
            for (int row = 0; row < height; ++row)
                std::memcpy(&surface.pixels[size_t(dstY + row) * surface.stride + dstX], &rows[size_t(row) * width],
                            size_t(width) * 4);
        }
        finishPiece(true);
    }
    void endImageUpdate(int count) override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_done >= count; });
            m_done -= std::min(m_done, count);
            m_copiesInUpdate = 0;
        }
        ++ends;
        if (onEnd)
            onEnd();
        emit signalImageUpdated();
    }
    int getCopyUpdates() override
    {
        const int answer = copyUpdatesAnswer.load();
        if (answer >= 0)
            return answer;
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_copiesInUpdate;
    }

    void intermediateEnd() override {}
    bool isDecoding() override { return false; }
    int getModifyUpdates() override { return 0; }
    void resizePrimarySurface(int, int) override {}
    std::shared_ptr<Utilities::Bitmap> getPrimarySurfaceAsBitmap(int, int, int, int) override { return nullptr; }
    void updatePrimarySurface(const unsigned char*, int length) override
    {
        ++primarySurfaceUpdates;
        lastPrimarySurfaceLength = length;
    }
    std::shared_ptr<Utilities::Rendering::IRenderResource> getPrimarySurface() override { return nullptr; }
    void setColorizerOverlayEnabled(bool) override {}
    void setConnectingOverlayEnabled(bool) override {}

private:
    bool inside(long x, long y, long width, long height) const
    {
        return x >= 0 && y >= 0 && width >= 0 && height >= 0 && x + width <= long(surface.width) &&
               y + height <= long(surface.height);
    }
    void finishPiece(bool decoded)
    {
        if (!decoded)
            ++failedPieces;
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_done;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_done = 0;
    int m_copiesInUpdate = 0;
    OrvCodec::ThreadedDecoder m_pool;
    boost::thread m_consumer;
};

// A display model holding the given components (it owns them), found by interface id.
class ComponentDisplayModel : public IDisplayModel {
public:
    void add(int id, IDisplayModelComponent* component) { m_components.emplace_back(id, component); }
    ~ComponentDisplayModel() override
    {
        for (auto it = m_components.rbegin(); it != m_components.rend(); ++it)
            delete it->second;
    }
    int getComponentCount() override { return int(m_components.size()); }
    DisplayView* getView() override { throw Utilities::Exception("DisplayModel::getView - View not set yet"); }
    IDisplayModelComponent* getInternalComponent(int id) override
    {
        for (const auto& entry : m_components)
            if (entry.first == id)
                return entry.second;
        throw Utilities::Exception("DisplayModel::getComponent - Unknown component request.");
    }
    void onConnect() override {}
    void onDisconnect() override {}
    void initialize(DisplayView*) override {}

private:
    std::vector<std::pair<int, IDisplayModelComponent*>> m_components;
};

} // namespace Receiver::Testing
