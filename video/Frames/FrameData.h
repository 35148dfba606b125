#pragma once

#include "FrameInfo.h"

// A FrameInfo plus the plane pointers and strides of a mapped frame. It never owns the memory it
// points to: the pointers belong to the frame that filled them and are valid while that frame
// stays mapped. Without mapped pixels every pointer is null and every stride 0.
class FrameData : public FrameInfo {
public:
    FrameData(const FrameInfo& info = FrameInfo());
    FrameData(const MediaInfo& media);
    FrameData(const FrameData&) = default;
    FrameData& operator=(const FrameData&) = default;
    // Replace the description and keep the pointers and strides.
    FrameData& operator=(const FrameInfo& info);
    FrameData& operator=(const MediaInfo& media);

    unsigned char* bits() { return m_bits; }
    const unsigned char* bits() const { return m_bits; }
    unsigned char* yPtr() { return m_bits; }
    const unsigned char* yPtr() const { return m_bits; }
    unsigned char* uPtr() { return m_uPtr; }
    const unsigned char* uPtr() const { return m_uPtr; }
    unsigned char* vPtr() { return m_vPtr; }
    const unsigned char* vPtr() const { return m_vPtr; }
    unsigned char* uvPtr() { return m_uvPtr; }
    const unsigned char* uvPtr() const { return m_uvPtr; }

    unsigned long bytesPerLine() const { return m_bytesPerLine; }
    unsigned long yStride() const { return m_bytesPerLine; }
    unsigned long uStride() const { return m_uStride; }
    unsigned long vStride() const { return m_vStride; }
    unsigned long uvStride() const { return m_uvStride; }

    // U -> U stride, V -> V stride, anything else the first plane's (NV12 keeps its chroma
    // stride in the UV stride, which this does not return).
    unsigned long getChannelStride(PlanarChannels plane) const;
    unsigned long getChannelHeight(PlanarChannels plane) const;
    unsigned long getChannelSize(PlanarChannels plane) const;
    using MediaInfo::getChannelHeight;
    using MediaInfo::getChannelSize;
    using MediaInfo::getChannelStride;

protected:
    unsigned char* m_bits = nullptr;
    unsigned char* m_uPtr = nullptr;
    unsigned char* m_vPtr = nullptr;
    unsigned char* m_uvPtr = nullptr;
    unsigned long m_bytesPerLine = 0;
    unsigned long m_uStride = 0;
    unsigned long m_vStride = 0;
    unsigned long m_uvStride = 0;
};
