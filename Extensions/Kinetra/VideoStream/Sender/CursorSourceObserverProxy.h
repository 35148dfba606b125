#pragma once

#include "core/LegacyProtocol/WireByteView.h"

#include <CursorSourceIce.h>

#include <cstdint>

// The receiver's cursor source observer as the sender calls it: each call is the Slice call on
// the (one-way) proxy; Ice's failures pass through. A null proxy throws IceUtil::NullHandleException.
class CursorSourceObserverProxy {
public:
    explicit CursorSourceObserverProxy(VideoStream::CursorSourceObserverPrx proxy) : m_proxy(std::move(proxy)) {}
    virtual ~CursorSourceObserverProxy() = default;
    virtual void onCurrentCursorCodecs(const VideoStream::CodecIdSeq& codecs) { m_proxy->onCurrentCursorCodecs(codecs); }
    virtual void onCursorPositionUpdate(int x, int y) { m_proxy->onCursorPositionUpdate(x, y); }
    virtual void onCursorShapeUpdated(const VideoStream::CursorShape& shape, std::uint8_t imageBits,
                                      const LegacyProtocol::WireByteView& image, std::uint8_t maskBits,
                                      const LegacyProtocol::WireByteView& mask)
    {
        m_proxy->onCursorShapeUpdated(shape, static_cast<Ice::Byte>(imageBits), image, static_cast<Ice::Byte>(maskBits),
                                      mask);
    }

private:
    VideoStream::CursorSourceObserverPrx m_proxy;
};
