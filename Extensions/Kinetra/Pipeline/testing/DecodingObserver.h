#pragma once

#include "Extensions/Kinetra/Pipeline/VideoSourceObserver.h"
#include "Extensions/Kinetra/TavixDecoders/TavixDecoders.h"
#include "Extensions/Kinetra/VideoComponents/DecoderData.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace KinetraCaptureTesting {

// A stream observer that is always ready and decodes what it receives with the built-in decoder,
// as a receiver would: every chunk is decoded as it arrives (on the encoder's threads), and each
// reported frame keeps the rectangles of its chunks and the picture decoded so far. A codec
// whose decoder is not exact still gives pictures; tests compare only lossless ones.
class DecodingObserver : public Pipeline::VideoSourceObserver {
public:
    struct Frame {
        // (x, y, width, height) of every chunk that carried pixels.
        std::vector<std::array<std::int32_t, 4>> rectangles;
        std::uint32_t bytes = 0;
    };

    DecodingObserver(const std::string& codec, bool lossless, std::uint32_t width, std::uint32_t height)
        : m_width(width), m_height(height)
    {
        DecoderConfig config;
        config.codec.name = codec;
        config.codec.lossless = lossless;
        config.size = {width, height};
        config.outputFormats = {MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia)};
        m_decoder = std::make_unique<TavixDecoders>(config);
    }

    void onStreamStarted(const StreamInfo& info) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++started;
        lastInfo = info;
        m_changed.notify_all();
    }
    void onStreamStopped(int, const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        stops.push_back(text);
        m_changed.notify_all();
    }
    std::string getId() override { return "DecodingObserver"; }
    bool isReadyForNextFrame() override { return true; }

    void streamProduced(const Pipeline::EncodedData& chunk) override
    {
        const auto arrived = std::chrono::steady_clock::now();
        DecoderData unit;
        unit.codec = chunk.codecId;
        unit.sideData = chunk.header;
        if (chunk.dataBegin != nullptr)
            unit.data.assign(chunk.dataBegin, chunk.dataEnd);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (onChunk)
            onChunk(chunk, arrived);
        if (chunk.dataSize != 0 && chunk.header.size() >= 20) {
            std::array<std::int32_t, 4> rect{};
            std::memcpy(rect.data(), chunk.header.data() + 4, 16);
            m_pending.rectangles.push_back(rect);
            m_pending.bytes += chunk.dataSize;
        }
        VideoPoolCheckout picture = m_decoder->decode(std::move(unit), DecodeMode::Normal);
        if (picture)
            m_picture = readPixels(picture.getFrame());
    }

    void updateFinished(const std::vector<Pipeline::EncodedData>&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        frames.push_back(std::move(m_pending));
        m_pending = Frame{};
        pictures.push_back(m_picture);
        m_changed.notify_all();
    }

    // Waits until the condition holds over this observer (checked under its mutex).
    bool waitUntil(const std::function<bool(const DecodingObserver&)>& condition, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return condition(*this); });
    }
    template <typename T> T read(const std::function<T(const DecodingObserver&)>& reader)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return reader(*this);
    }

    // The colour of every pixel (low 24 bits), rows of the width.
    static std::vector<std::uint32_t> colours(std::vector<std::uint32_t> pixels)
    {
        for (auto& pixel : pixels)
            pixel &= 0xFFFFFFu;
        return pixels;
    }

    // Guarded by the observer's mutex (use waitUntil or read).
    std::vector<Frame> frames;
    std::vector<std::vector<std::uint32_t>> pictures;
    std::vector<std::string> stops;
    int started = 0;
    StreamInfo lastInfo;
    // Called for every chunk under the mutex, with its arrival time.
    std::function<void(const Pipeline::EncodedData&, std::chrono::steady_clock::time_point)> onChunk;

private:
    std::vector<std::uint32_t> readPixels(const IVideoFramePtr& frame) const
    {
        VideoFrameAccessor access(frame.get(), MapMode::Read, true);
        const FrameData& data = access.readable();
        std::vector<std::uint32_t> out(std::size_t(m_width) * m_height);
        for (unsigned row = 0; row < m_height && row < data.height(); ++row)
            std::memcpy(out.data() + std::size_t(row) * m_width, data.bits() + row * data.bytesPerLine(),
                        std::size_t(std::min<unsigned>(m_width, data.width())) * 4);
        return colours(std::move(out));
    }

    std::uint32_t m_width;
    std::uint32_t m_height;
    std::unique_ptr<TavixDecoders> m_decoder;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Frame m_pending;
    std::vector<std::uint32_t> m_picture;
};

} // namespace KinetraCaptureTesting
