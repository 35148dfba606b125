#pragma once

#include "IMediaStreamVideoControl.h"
#include "ValueLimiter.h"

#include <IVideoSignalingPlane.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class IConnection;

namespace KinetraMediaStream {

// The only caller of the sender's MediaStream::IVideoSignalingPlane for capture rate, quality
// and intra frames, one per connection. At construction, with "ImageCodec.AVC.
// isDynamicAdjustmentEnabled" on, the capture rate is arbitrated between the pipelines' feedback
// controllers by a limiter bounded by "ImageCodec.AVC.MinFrameRate" .. "ImageCodec.AVC.MaxFrameRate"
// and the maximum is sent at once, synchronously.
//
// Every later call is sent asynchronously and its outcome is checked: a failure is logged (once
// per run of failures) and, for the capture rate, the current value is sent again with the next
// request until the sender accepts one. A failed first capture rate is reported to the connection
// as an issue and retried the same way, so rate control never stays off in silence.
//
// Threads: one recursive mutex around every operation (decode threads, Ice dispatch threads,
// property callbacks). The connection outlives the object.
class MediaStreamVideoControl : public IMediaStreamVideoControl {
public:
    // Throws Utilities::Exception "MediaStreamVideoControl::MediaStreamVideoControl - Invalid
    // connection supplied" (or "... Invalid video signaling proxy supplied"). issuer names the
    // reporter of issues.
    MediaStreamVideoControl(IConnection* connection, MediaStream::IVideoSignalingPlanePrx plane,
                            std::string issuer = "MediaStreamVideoControl");
    ~MediaStreamVideoControl() override;

    void updateRate(float rate, std::weak_ptr<IFeedbackController> owner) override;
    void requestFullScreen() override;
    void setQuality(unsigned int quality) override;

    // Whether rate requests are passed on (dynamic adjustment switched on and set up).
    bool dynamicAdjustmentActive() const;
    // Whether the sender has accepted the last capture rate sent.
    bool captureRateConfirmed() const { return m_confirmed->load(); }
    std::shared_ptr<const ValueLimiter<float, IFeedbackController>> limiter() const { return m_limiter; }

private:
    void sendInitialRate(float rate);
    void sendCaptureRate(float rate);

    mutable std::recursive_mutex m_mutex;
    IConnection* m_connection;
    MediaStream::IVideoSignalingPlanePrx m_plane;
    std::string m_issuer;
    bool m_dynamicAdjustment = false;
    std::shared_ptr<ValueLimiter<float, IFeedbackController>> m_limiter;
    // Shared with the completion callbacks, which may run after the object is gone.
    std::shared_ptr<std::atomic<bool>> m_confirmed = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> m_failing = std::make_shared<std::atomic<bool>>(false);
};

} // namespace KinetraMediaStream
