#pragma once

#include "receiver/audio/AudioDeviceSessionIntf.h"
#include "receiver/audio/IAudioListener.h"
#include "receiver/audio/Resampler.h"

#include <memory>
#include <mutex>
#include <vector>

// One microphone session's end of the capture: converts each captured buffer to the format its
// sender asked for and drives the session's stream calls (format, open, pause, start, blocks).
// The requested format may change at any time and takes effect at the next buffer; one the
// conversion cannot serve from the captured format is refused there with an ERROR line, and the
// stream keeps its format.
//
// Threads: the recorder subsystem calls the IAudioListener operations one at a time (the capture
// thread, or an enabling or disabling thread); setRecorderFormat comes from the UI thread or an
// Ice dispatch thread and is handed over under m_requestMutex. The session outlives the listener's
// use: it removes the listener from the subsystem before it goes.
namespace OrvAudio {

class SessionAudioListener : public IAudioListener {
public:
    explicit SessionAudioListener(VirtualAudioDeviceSessionIntf& session);

    void sendAudio(const std::vector<unsigned char>& buffer) override;
    void pauseAudio() override;
    void setVolume(double volume) override;
    void setSendAudioFormat(short channels, short bitsPerChannel, int samplesPerSecond) override;

    // False, with an ERROR line, for a channel count, width or rate outside what a stream may be,
    // and with a WARN line for a width other than kStreamSampleBits.
    bool setRecorderFormat(short channels, short bitsPerChannel, int samplesPerSecond);
    void closeAudioStream();

private:
    struct Format {
        short channels;
        short bits;
        int rate;
        bool operator!=(const Format& o) const { return channels != o.channels || bits != o.bits || rate != o.rate; }
    };

    void setupResampler();
    // The request, or the stream's format when the request cannot be served.
    Format admitted();

    VirtualAudioDeviceSessionIntf& m_session;
    bool m_paused = true;
    bool m_streamOpen = false;
    Format m_stream{2, 16, 22050};
    Format m_capture{2, 16, 44100};
    std::mutex m_requestMutex;
    Format m_requested{2, 16, 22050};
    std::vector<unsigned char> m_converted;
    std::shared_ptr<Resampler> m_converter;
};

} // namespace OrvAudio
