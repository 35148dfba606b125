#pragma once

#include "ObserverCallWindow.h"

#include "core/LegacyProtocol/WireByteView.h"

#include <CursorSourceIce.h>

#include <cstdint>
#include <memory>
#include <vector>

// The receiver's cursor source observer as the sender calls it, over the (one-way) proxy: each call
// is begun and not waited for, since the cursor updater tells every receiver on one thread, and
// at most ObserverCallWindow's few wait for the receiver's connection: while they do, only the
// newest codec list, position and shape are kept, to be sent once the connection takes data.
// Later failures are reported to the connection while this object exists; what begin_ throws
// passes through (a null proxy throws IceUtil::NullHandleException). A shape's bytes are copied
// during the call. Any thread.
class CursorSourceObserverProxy {
public:
    // Throws what ReceiverCallReporter's constructor throws (a null connection).
    CursorSourceObserverProxy(VideoStream::CursorSourceObserverPrx proxy, ConnectionHolder holder)
        : m_proxy(std::move(proxy)), m_calls(std::make_shared<ObserverCallWindow>(std::move(holder)))
    {
        m_codecs = m_calls->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::CursorSourceObserverPrx::uncheckedCast(result->getProxy())->end_onCurrentCursorCodecs(result);
        });
        m_position = m_calls->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::CursorSourceObserverPrx::uncheckedCast(result->getProxy())->end_onCursorPositionUpdate(result);
        });
        m_shape = m_calls->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::CursorSourceObserverPrx::uncheckedCast(result->getProxy())->end_onCursorShapeUpdated(result);
        });
    }
    virtual ~CursorSourceObserverProxy() { m_calls->close(); }
    CursorSourceObserverProxy(const CursorSourceObserverProxy&) = delete;
    CursorSourceObserverProxy& operator=(const CursorSourceObserverProxy&) = delete;

    virtual void onCurrentCursorCodecs(const VideoStream::CodecIdSeq& codecs)
    {
        m_calls->call("codecs", [proxy = m_proxy, codecs, callback = m_codecs] {
            proxy->begin_onCurrentCursorCodecs(codecs, callback);
        });
    }
    virtual void onCursorPositionUpdate(int x, int y)
    {
        m_calls->call("position", [proxy = m_proxy, x, y, callback = m_position] {
            proxy->begin_onCursorPositionUpdate(x, y, callback);
        });
    }
    virtual void onCursorShapeUpdated(const VideoStream::CursorShape& shape, std::uint8_t imageBits,
                                      const LegacyProtocol::WireByteView& image, std::uint8_t maskBits,
                                      const LegacyProtocol::WireByteView& mask)
    {
        // A held shape outlives the caller's buffers.
        auto planes = std::make_shared<const Planes>(Planes{{image.begin(), image.end()}, {mask.begin(), mask.end()}});
        m_calls->call("shape", [proxy = m_proxy, shape, imageBits, maskBits, planes, callback = m_shape] {
            proxy->begin_onCursorShapeUpdated(
                shape, static_cast<Ice::Byte>(imageBits), LegacyProtocol::WireByteView(planes->image),
                static_cast<Ice::Byte>(maskBits), LegacyProtocol::WireByteView(planes->mask), callback);
        });
    }

private:
    struct Planes {
        std::vector<Ice::Byte> image;
        std::vector<Ice::Byte> mask;
    };

    VideoStream::CursorSourceObserverPrx m_proxy;
    std::shared_ptr<ObserverCallWindow> m_calls;
    Ice::CallbackPtr m_codecs;
    Ice::CallbackPtr m_position;
    Ice::CallbackPtr m_shape;
};
