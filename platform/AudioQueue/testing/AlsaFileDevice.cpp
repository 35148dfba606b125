#include "platform/AudioQueue/testing/AlsaFileDevice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace Platform {
namespace Testing {
namespace {

void put32(std::ofstream& out, std::uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    out.write(reinterpret_cast<const char*>(b), 4);
}

void put16(std::ofstream& out, std::uint16_t v)
{
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    out.write(reinterpret_cast<const char*>(b), 2);
}

std::uint32_t get32(const std::vector<unsigned char>& d, std::size_t at)
{
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

std::uint16_t get16(const std::vector<unsigned char>& d, std::size_t at)
{
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

} // namespace

void writeWav(const std::string& path, const WavAudio& audio)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(audio.samples.size() * 2);
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<std::uint16_t>(audio.channels));
    put32(out, audio.rate);
    put32(out, audio.rate * audio.channels * 2);
    put16(out, static_cast<std::uint16_t>(audio.channels * 2));
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    for (std::int16_t s : audio.samples) {
        put16(out, static_cast<std::uint16_t>(s));
    }
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

WavAudio readWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0) {
        throw std::runtime_error(path + ": not a RIFF WAVE file");
    }
    WavAudio audio;
    bool format = false;
    for (std::size_t at = 12; at + 8 <= d.size();) {
        const std::uint32_t size = get32(d, at + 4);
        const std::size_t body = at + 8;
        // The file plugin leaves the data size at its maximum while a stream is open.
        const std::size_t end = std::min<std::size_t>(d.size(), body + size);
        if (std::memcmp(d.data() + at, "fmt ", 4) == 0 && end - body >= 16) {
            if (get16(d, body) != 1 || get16(d, body + 14) != 16) {
                throw std::runtime_error(path + ": fmt: only 16-bit PCM is read");
            }
            audio.channels = get16(d, body + 2);
            audio.rate = get32(d, body + 4);
            format = true;
        } else if (std::memcmp(d.data() + at, "data", 4) == 0) {
            if (!format) {
                throw std::runtime_error(path + ": data before fmt");
            }
            for (std::size_t i = body; i + 1 < end; i += 2) {
                audio.samples.push_back(static_cast<std::int16_t>(get16(d, i)));
            }
            return audio;
        }
        at = body + size + (size & 1);
    }
    throw std::runtime_error(path + ": no data chunk");
}

AlsaFileDevice& AlsaFileDevice::instance()
{
    static AlsaFileDevice* device = new AlsaFileDevice();
    return *device;
}

namespace {

// The folder of the process's device, removed when the process ends.
std::string& madeFolder()
{
    static std::string* folder = new std::string();
    return *folder;
}

void removeFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(madeFolder(), ignored);
}

} // namespace

AlsaFileDevice::AlsaFileDevice()
{
    char pattern[] = "/tmp/telvane-alsa-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_folder = pattern;
    std::ofstream(m_folder + "/capture.raw", std::ios::binary | std::ios::trunc);
    std::ofstream rc(m_folder + "/.asoundrc", std::ios::trunc);
    rc << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" << m_folder << "/played.wav\"\n  infile \""
       << m_folder << "/capture.raw\"\n  format \"wav\"\n}\n";
    rc.close();
    setenv("HOME", m_folder.c_str(), 1);
    madeFolder() = m_folder;
    std::atexit(removeFolder);
}

WavAudio AlsaFileDevice::played() const
{
    return readWav(m_folder + "/played.wav");
}

void AlsaFileDevice::feedWav(const std::string& wavPath) const
{
    const WavAudio audio = readWav(wavPath);
    std::ofstream raw(m_folder + "/capture.raw", std::ios::binary | std::ios::trunc);
    raw.write(reinterpret_cast<const char*>(audio.samples.data()),
              static_cast<std::streamsize>(audio.samples.size() * 2));
}

} // namespace Testing
} // namespace Platform
