#pragma once

#include "FrameData.h"

// A FrameData with setters: frames keep their description as one and fill in its pointers when
// they are mapped.
class MutableFrameData : public FrameData {
public:
    using FrameData::FrameData;
    MutableFrameData(const FrameData& data) : FrameData(data) {}
    MutableFrameData(const MutableFrameData&) = default;
    MutableFrameData& operator=(const MutableFrameData&) = default;
    using FrameData::operator=;

    void setBits(unsigned char* bits) { m_bits = bits; }
    void setYPtr(unsigned char* bits) { m_bits = bits; }
    void setUPtr(unsigned char* ptr) { m_uPtr = ptr; }
    void setVPtr(unsigned char* ptr) { m_vPtr = ptr; }
    void setUVPtr(unsigned char* ptr) { m_uvPtr = ptr; }
    void setByteStride(unsigned long stride) { m_bytesPerLine = stride; }
    void setYStride(unsigned long stride) { m_bytesPerLine = stride; }
    void setUStride(unsigned long stride) { m_uStride = stride; }
    void setVStride(unsigned long stride) { m_vStride = stride; }
    void setUVStride(unsigned long stride) { m_uvStride = stride; }

    void clearData();

    // Lays the planes of the layout out over a buffer whose first plane has the stride, using
    // the buffer height. Throws Utilities::Exception (texts alone) for a null buffer, a zero
    // stride or a layout without sizes; nothing changes before the checks pass.
    void fillOutFrameInfo(unsigned char* buffer, unsigned long stride);
};

// Descriptions with orientation Default, bind flag None and the given media.
MutableFrameData createFrameInfo(FrameInfo::Size size, FrameInfo::Size bufferSize, const MediaInfo& media);
// Size and buffer size both width x height, each truncated to 32 bits.
MutableFrameData createFrameInfo(unsigned long width, unsigned long height, const MediaInfo& media);
// As above with the first plane set to the pixels and stride. For NV12 and YV12 the chroma planes
// are laid out behind it as fillOutFrameInfo does, so the pixels must hold the whole image at that
// stride.
MutableFrameData createFrameInfo(unsigned char* pixels, unsigned long width, unsigned long height, unsigned int stride,
                                 const MediaInfo& media);
