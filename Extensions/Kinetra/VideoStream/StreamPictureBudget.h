#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// What one connection's VideoStream decode pipelines may take between them: pipelines, each with
// its decode thread, and the pixels of the pictures their decoders are asked to make, each pixel
// costing the decoder's frames. A sender announces as many sources as it likes and declares each
// stream's size, and every sequence parameter set of an H.264 stream declares a picture anew; all
// of it is the sender's word, so the receiver charges it here before a decoder is made for it or
// decodes it. The limits are MediaStream's: 16 pipelines and an 8K display's area, which four 4K
// displays tile in any arrangement.
//
// A pipeline is charged under its owner's address: the largest picture it was asked for, until its
// stream is started anew or it is released. Any thread.
class StreamPictureBudget {
public:
    struct Limits {
        std::size_t maxPipelines;
        std::uint64_t maxPixels;
    };
    static constexpr Limits kLimits{16, std::uint64_t{7680} * 4320};

    explicit StreamPictureBudget(Limits limits = kLimits) : m_limits(limits) {}
    StreamPictureBudget(const StreamPictureBudget&) = delete;
    StreamPictureBudget& operator=(const StreamPictureBudget&) = delete;

    // A new stream of the owner's, whose decoder is made for pixels: replaces what the owner was
    // charged. Throws Utilities::Exception naming what (a text for the log) when the owner would be
    // one pipeline too many or the pixels do not fit beside the other pipelines'; nothing changes then.
    void start(const void* owner, std::uint64_t pixels, const std::string& what);
    // A picture the owner's running decoder is asked for: charged when larger than any before.
    // Throws as start does; the owner keeps its charge then.
    void grow(const void* owner, std::uint64_t pixels, const std::string& what);
    // The owner's decoder is gone.
    void release(const void* owner);

    std::size_t pipelines() const;
    std::uint64_t pixelsInUse() const;

private:
    // Under the lock.
    void charge(const void* owner, std::uint64_t pixels, const std::string& what);

    const Limits m_limits;
    mutable std::mutex m_mutex;
    std::map<const void*, std::uint64_t> m_charges;
    std::uint64_t m_inUse = 0;
};
