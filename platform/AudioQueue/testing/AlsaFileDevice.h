#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ALSA's default device as tests meet it: HOME moves to a folder of the process's own whose
// .asoundrc makes "default" the file plugin over the null device. What is played lands in a WAV
// file; what is captured is read from a WAV a test feeds (its samples, the header checked and
// left out). One per process, made before the first audio device is opened: ALSA reads its
// configuration once.
namespace Platform {
namespace Testing {

struct WavAudio {
    unsigned rate = 0;
    unsigned channels = 0;
    std::vector<std::int16_t> samples;
};

// Signed 16-bit PCM WAV files.
void writeWav(const std::string& path, const WavAudio& audio);
// Throws std::runtime_error naming the field for anything else than 16-bit PCM.
WavAudio readWav(const std::string& path);

class AlsaFileDevice {
public:
    static AlsaFileDevice& instance();

    // The last stream played since it was closed.
    WavAudio played() const;
    // The capture device's next stream reads this file's samples, then silence.
    void feedWav(const std::string& wavPath) const;
    const std::string& folder() const { return m_folder; }

private:
    AlsaFileDevice();

    std::string m_folder;
};

} // namespace Testing
} // namespace Platform
