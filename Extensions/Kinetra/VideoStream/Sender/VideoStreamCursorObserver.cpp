/*
 * Passes cursor reports from the updater on to one receiver's proxy. Shape and codec reports are
 * first turned into local Slice values; the proxy is then called inside a helper that is also
 * given the connection holder.
 */
#include "VideoStreamCursorObserver.h"

#include "NotifyObserver.h"

#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "utilities/Exception.h"

VideoStreamCursorObserver::VideoStreamCursorObserver(std::shared_ptr<CursorSourceObserverProxy> proxy,
                                                     ConnectionHolder holder)
    : m_proxy(std::move(proxy)), m_holder(std::move(holder))
{
    // The members are tested, not the parameters: the proxy parameter was moved from and is
    // already empty here.
    if (!m_proxy) {
        throw Utilities::Exception("VideoStreamCursorObserver requires a valid proxy");
    }
    if (m_holder.connection == nullptr) {
        throw Utilities::Exception("VideoStreamCursorObserver requires a valid connection");
    }
}

void VideoStreamCursorObserver::onCursorMoved(const Utilities::Geometry::PointT<int>& position)
{
    guardObserverCall(m_holder, [&] { m_proxy->onCursorPositionUpdate(position.x, position.y); });
}

void VideoStreamCursorObserver::onCursorChanged(const CursorShapeData& shape)
{
    // The struct carries only size, hot spot and tag; image and mask bytes go as separate
    // arguments, each with its own bits per pixel.
    VideoStream::CursorShape wire;
    wire.size = VideoStream::Size(static_cast<Ice::Int>(shape.size.width), static_cast<Ice::Int>(shape.size.height));
    wire.hotSpot = VideoStream::Point(shape.hotSpot.x, shape.hotSpot.y);
    wire.tag = shape.tag;
    guardObserverCall(m_holder, [&] {
        m_proxy->onCursorShapeUpdated(wire, shape.imageBitsPerPixel, LegacyProtocol::WireByteView(shape.image),
                                      shape.maskBitsPerPixel, LegacyProtocol::WireByteView(shape.mask));
    });
}

void VideoStreamCursorObserver::onCodecsChanged(const std::vector<unsigned long>& codecs)
{
    const auto info = VideoComponents::createInfo();
    VideoStream::CodecIdSeq list;
    // Order and duplicates are kept: ids 5, 9, 5 with 9 unnamed go out as 5, 5.
    for (unsigned long id : codecs) {
        const std::string name = info->getCodecName(id);
        if (name != "Unknown") {
            list.push_back(VideoStream::CodecId(static_cast<Ice::Long>(id), name));
        }
    }
    // The lambda borrows the local list, so it has to run before this method returns.
    notifyObserver<std::shared_ptr<CursorSourceObserverProxy>>(
        m_proxy, m_holder,
        [&list](std::shared_ptr<CursorSourceObserverProxy> proxy) { proxy->onCurrentCursorCodecs(list); });
}
