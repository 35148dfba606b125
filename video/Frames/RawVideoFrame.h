#pragma once

#include "VideoFrame.h"

#include <cstdint>
#include <vector>

// A frame in ordinary process memory: all planes lie in one byte vector the frame owns, tightly
// packed in the order MutableFrameData::fillOutFrameInfo lays them out. Locking as VideoFrame.
class RawVideoFrame : public VideoFrame {
public:
    // A buffer of the description's image size, zero-filled, then the data's pixels copied in:
    // the first plane row by row, and the chroma planes of NV12 and YV12 when the data carries
    // their pointers.
    RawVideoFrame(const FrameData& data, IHardwareDevicePtr device);
    explicit RawVideoFrame(const FrameData& data);
    // Adopts the vector as the buffer. Throws Utilities::Exception naming both sizes when it
    // holds fewer bytes than the description's image size.
    RawVideoFrame(std::vector<std::uint8_t> buffer, const FrameData& data);

    std::vector<std::uint8_t>& getBuffer() { return m_buffer; }
    std::string name() const override { return "RawVideoFrame"; }
    MediaId getMediaId() const override { return MediaId::RawMedia; }
    MemoryType getMemoryType() const override { return MemoryType::SystemMemory; }
    bool isMapped() const override { return m_mapped; }

protected:
    void mapBits(MutableFrameData& data, MapMode mode) override;
    void unmapBits(MapMode mode) override;

private:
    void createBuffer(const FrameData& data);

    std::vector<std::uint8_t> m_buffer;
    std::uint64_t m_stride = 0;
    bool m_mapped = false;
};
