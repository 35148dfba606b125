#pragma once

#include "Extensions/Kinetra/VideoComponents/IScreenDecoder.h"
#include "Extensions/Kinetra/VideoComponents/VideoFramePool.h"
#include "video/Frames/FrameData.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/RawHardwareDevice.h"
#include "video/Frames/RawVideoFrame.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace DecodeTesting {

// RAW units: the payload is the whole BGRA picture, copied into a frame of the decoder's pool.
// A unit whose codec is kRequireFullFrame throws RequireFullFrameException; one whose payload has
// the wrong size throws a plain exception. Runs on the sink's decode thread; the counters may be
// read from the test's thread.
class RawUnitDecoder : public IScreenDecoder {
public:
    static constexpr std::uint8_t kRequireFullFrame = 7;

    RawUnitDecoder(unsigned width, unsigned height, std::size_t poolFrames = 3)
        : m_info(
              createFrameInfo(width, height, MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia))),
          m_device(std::make_shared<RawHardwareDevice>()),
          m_pool(std::make_shared<VideoFramePool>(FrameData(m_info), m_device))
    {
        m_pool->increasePoolSize(poolFrames - 1);
        m_config.codec.name = "RAW";
    }

    std::string name() const override { return "RawUnitDecoder"; }
    VideoPoolCheckout decode(DecoderData unit, DecodeMode mode) override
    {
        ++decodes;
        modes.push_back(mode);
        if (unit.codec == kRequireFullFrame)
            throw RequireFullFrameException("full frame needed");
        const std::size_t bytes = std::size_t(m_info.width()) * m_info.height() * 4;
        if (unit.data.size() != bytes)
            throw Utilities::Exception("RAW unit of " + std::to_string(unit.data.size()) + " bytes, expected " +
                                       std::to_string(bytes));
        VideoPoolCheckout frame = m_pool->checkout(std::chrono::milliseconds(250));
        if (!frame)
            return frame;
        auto& buffer = static_cast<RawVideoFrame&>(*frame.get()).getBuffer();
        std::memcpy(buffer.data(), unit.data.data(), bytes);
        if (recycle)
            recycle(std::move(unit.data));
        return frame;
    }
    std::shared_ptr<const IHardwareDevice> getHardwareDevice() override { return m_device; }
    MediaInfo outputFormat() override { return m_info; }
    FrameInfo frameInfo() override { return m_info; }
    const DecoderConfig& getConfig() override { return m_config; }
    void endOfStream() override { ++endOfStreams; }
    void setStatisticsRoot(std::shared_ptr<Utilities::Statistics> root) override { statisticsRoot = root; }

    // Gets each payload back after the copy, for producers that reuse their buffers.
    std::function<void(std::vector<std::uint8_t>)> recycle;
    std::atomic<int> decodes{0};
    std::atomic<int> endOfStreams{0};
    // Only read after the decode thread has stopped.
    std::vector<DecodeMode> modes;
    std::shared_ptr<Utilities::Statistics> statisticsRoot;
    DecoderConfig m_config;

private:
    FrameInfo m_info;
    IHardwareDevicePtr m_device;
    std::shared_ptr<VideoFramePool> m_pool;
};

// A BGRA picture whose every byte depends on its position and the seed.
inline std::vector<std::uint8_t> rawPicture(unsigned width, unsigned height, unsigned seed)
{
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + seed * 13);
    return bytes;
}

} // namespace DecodeTesting
