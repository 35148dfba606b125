#pragma once

#include "IMediaStreamVideoControl.h"
#include "ValueLimiter.h"

#include <IVideoSignalingPlane.h>

#include <memory>
#include <mutex>

class IConnection;

namespace KinetraMediaStream {

// The only caller of the sender's MediaStream::IVideoSignalingPlane for capture rate, quality
// and intra frames, one per connection. At construction, with "ImageCodec.AVC.
// isDynamicAdjustmentEnabled" on, the capture rate is arbitrated between the pipelines' feedback
// controllers by a limiter bounded by "ImageCodec.AVC.MinFrameRate" .. "ImageCodec.AVC.MaxFrameRate"
// and the maximum is sent at once, synchronously. Rate control is on only when the sender takes
// that first rate; a refusal is dropped and rate requests are ignored for the life of the object.
//
// Later calls are sent asynchronously and their outcome is never examined; a capture rate goes
// out only when the arbitrated value changes.
//
// Threads: one recursive mutex around every operation (decode threads, Ice dispatch threads,
// property callbacks). The connection outlives the object.
class MediaStreamVideoControl : public IMediaStreamVideoControl {
public:
    // Throws Utilities::Exception "MediaStreamVideoControl::MediaStreamVideoControl - Invalid
    // connection supplied" (or "... Invalid video signaling proxy supplied").
    MediaStreamVideoControl(IConnection* connection, MediaStream::IVideoSignalingPlanePrx plane);
    ~MediaStreamVideoControl() override;

    void updateRate(float rate, std::weak_ptr<IFeedbackController> owner) override;
    void requestFullScreen() override;
    void setQuality(unsigned int quality) override;

    // Whether rate requests are passed on (dynamic adjustment switched on and set up).
    bool dynamicAdjustmentActive() const;
    std::shared_ptr<const ValueLimiter<float, IFeedbackController>> limiter() const { return m_limiter; }

private:
    void sendInitialRate(float rate);

    mutable std::recursive_mutex m_mutex;
    IConnection* m_connection;
    MediaStream::IVideoSignalingPlanePrx m_plane;
    bool m_dynamicAdjustment = false;
    std::shared_ptr<ValueLimiter<float, IFeedbackController>> m_limiter;
};

} // namespace KinetraMediaStream
