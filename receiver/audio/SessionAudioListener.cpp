/*
 * Passes captured buffers through a converter to the session, opening and starting the stream on
 * demand. A format request is only stored by setRecorderFormat; the next sendAudio fetches it
 * through admitted, announces it and sets up the converter before sending the block. Only
 * m_requested is shared between threads and guarded by the mutex; the stream state relies on the
 * listener calls coming one at a time.
 */
#include "receiver/audio/SessionAudioListener.h"

#include "receiver/audio/AudioTypes.h"

#include "core/LegacyProtocol/Receiver/Services/ChannelWireChecks.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

namespace OrvAudio {

SessionAudioListener::SessionAudioListener(VirtualAudioDeviceSessionIntf& session) : m_session(session) {}

// True means the request was stored, not that it will be used: admitted can still refuse it
// against the capture format.
bool SessionAudioListener::setRecorderFormat(short channels, short bitsPerChannel, int samplesPerSecond)
{
    try {
        ChannelWireChecks::checkAudioFormat("setRecorderFormat", channels, bitsPerChannel, samplesPerSecond);
    } catch (const Utilities::Exception&) {
        // Logged by the check; the stream keeps the format it has.
        return false;
    }
    if (bitsPerChannel != kStreamSampleBits) {
        LOG_WARN("SessionAudioListener::setRecorderFormat - bitsPerSample "
                 << bitsPerChannel << " is refused: the microphone sends signed " << kStreamSampleBits
                 << "-bit samples only; the stream keeps the format it has");
        return false;
    }
    std::lock_guard<std::mutex> lock(m_requestMutex);
    m_requested = Format{channels, bitsPerChannel, samplesPerSecond};
    return true;
}

SessionAudioListener::Format SessionAudioListener::admitted()
{
    std::lock_guard<std::mutex> lock(m_requestMutex);
    if (m_requested != m_stream) {
        const std::string problem =
            Resampler::formatProblem(m_capture.channels, m_capture.rate, m_requested.channels, m_requested.rate);
        if (!problem.empty()) {
            LOG_ERROR("requested format refused: " << problem);
            // Withdrawing the request limits the error to one line; otherwise it would be logged
            // again for every buffer.
            m_requested = m_stream;
        }
    }
    return m_requested;
}

// The first buffer leads to open, pause, start and append, in that order; later ones only append
// unless a pause or a new format came between.
void SessionAudioListener::sendAudio(const std::vector<unsigned char>& buffer)
{
    const Format requested = admitted();
    if (requested != m_stream) {
        m_stream = requested;
        m_session.setStreamFormat(m_stream.channels, m_stream.bits, m_stream.rate);
        setupResampler();
    }
    if (!m_streamOpen) {
        // Guarantees a converter before the first block, even if setSendAudioFormat was never
        // called.
        setupResampler();
        m_session.openStream(m_stream.channels, m_stream.bits, m_stream.rate);
        // Sets m_paused, so the test below starts the newly opened stream.
        pauseAudio();
        m_streamOpen = true;
    }
    if (m_paused) {
        m_session.startStream();
        m_paused = false;
    }
    m_converter->resample(buffer, m_converted);
    m_session.appendToStream(m_converted);
}

void SessionAudioListener::pauseAudio()
{
    m_session.pauseStream();
    m_paused = true;
}

// The volume is passed on to the session; the converter's own gain is left alone.
void SessionAudioListener::setVolume(double volume)
{
    m_session.setStreamVolume(volume);
}

// This is the format of the buffers arriving from the recorder, that is, the converter's input.
void SessionAudioListener::setSendAudioFormat(short channels, short bitsPerChannel, int samplesPerSecond)
{
    m_capture = Format{channels, bitsPerChannel, samplesPerSecond};
    setupResampler();
}

void SessionAudioListener::closeAudioStream()
{
    m_session.closeStream();
    // A later buffer would open the stream again.
    m_streamOpen = false;
}

void SessionAudioListener::setupResampler()
{
    if (!m_converter) {
        m_converter = std::make_shared<Resampler>();
    }
    // The converter is used for 16-bit samples on both sides; for other widths it keeps its
    // previous setup.
    if (m_stream.bits == 16 && m_capture.bits == 16) {
        m_converter->setInputFormat(static_cast<unsigned long>(m_capture.channels), TypeInt16,
                                    static_cast<unsigned long>(m_capture.rate));
        m_converter->setOutputFormat(static_cast<unsigned long>(m_stream.channels), TypeInt16,
                                     static_cast<unsigned long>(m_stream.rate));
        m_converter->startStream();
        return;
    }
    LOG_ERROR("SessionAudioListener::setupResampler - don't know what to do with "
              << m_stream.bits << " bitsPerChannel or " << m_capture.bits);
}

} // namespace OrvAudio
