#pragma once

#include "ReceiverCallReporter.h"

#include "core/LegacyProtocol/WireByteView.h"

#include <CursorSourceIce.h>

#include <cstdint>
#include <memory>

// The receiver's cursor source observer as the sender calls it, over the (one-way) proxy: each
// call is begun and not waited for, since the cursor updater tells every receiver on one thread.
// Later failures are reported to the connection while this object exists; what begin_ throws
// passes through (a null proxy throws IceUtil::NullHandleException). The byte ranges are
// marshalled during the call. Any thread.
class CursorSourceObserverProxy {
public:
    // Throws what ReceiverCallReporter's constructor throws (a null connection).
    CursorSourceObserverProxy(VideoStream::CursorSourceObserverPrx proxy, ConnectionHolder holder)
        : m_proxy(std::move(proxy)), m_failures(std::make_shared<ReceiverCallReporter>(std::move(holder)))
    {
        m_codecs = m_failures->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::CursorSourceObserverPrx::uncheckedCast(result->getProxy())->end_onCurrentCursorCodecs(result);
        });
        m_position = m_failures->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::CursorSourceObserverPrx::uncheckedCast(result->getProxy())->end_onCursorPositionUpdate(result);
        });
        m_shape = m_failures->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::CursorSourceObserverPrx::uncheckedCast(result->getProxy())->end_onCursorShapeUpdated(result);
        });
    }
    virtual ~CursorSourceObserverProxy() { m_failures->close(); }
    CursorSourceObserverProxy(const CursorSourceObserverProxy&) = delete;
    CursorSourceObserverProxy& operator=(const CursorSourceObserverProxy&) = delete;

    virtual void onCurrentCursorCodecs(const VideoStream::CodecIdSeq& codecs)
    {
        m_proxy->begin_onCurrentCursorCodecs(codecs, m_codecs);
    }
    virtual void onCursorPositionUpdate(int x, int y) { m_proxy->begin_onCursorPositionUpdate(x, y, m_position); }
    virtual void onCursorShapeUpdated(const VideoStream::CursorShape& shape, std::uint8_t imageBits,
                                      const LegacyProtocol::WireByteView& image, std::uint8_t maskBits,
                                      const LegacyProtocol::WireByteView& mask)
    {
        m_proxy->begin_onCursorShapeUpdated(shape, static_cast<Ice::Byte>(imageBits), image,
                                            static_cast<Ice::Byte>(maskBits), mask, m_shape);
    }

private:
    VideoStream::CursorSourceObserverPrx m_proxy;
    std::shared_ptr<ReceiverCallReporter> m_failures;
    Ice::CallbackPtr m_codecs;
    Ice::CallbackPtr m_position;
    Ice::CallbackPtr m_shape;
};
