#pragma once

namespace MediaStream {

// How the rate controller tells the sender the capture rate (frames per second) the receiver can
// sustain.
class IRateAdapter {
public:
    virtual ~IRateAdapter() = default;
    virtual void updateRateTo(int rate) = 0;
};

// Clamps the rate to "ImageCodec.AVC.MinFrameRate" .. "ImageCodec.AVC.MaxFrameRate" (the maximum
// wins when they cross) and sends a changed one through media control, then announces it to the
// session's video source. Does nothing while no media control is registered. One caller at a time.
class MediaControlRateAdapter : public IRateAdapter {
public:
    explicit MediaControlRateAdapter(int sessionId);
    void updateRateTo(int rate) override;
    int currentRate() const { return m_currentRate; }
    int minimumRate() const { return m_minRate; }
    int maximumRate() const { return m_maxRate; }

private:
    int m_sessionId;
    int m_currentRate = 0;
    int m_minRate = 0;
    int m_maxRate = 0;
};

// For a sender without rate control, or with it switched off.
class NullRateAdapter : public IRateAdapter {
public:
    void updateRateTo(int) override {}
};

} // namespace MediaStream
