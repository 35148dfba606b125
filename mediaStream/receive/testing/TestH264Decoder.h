#pragma once

#include "mediaStream/Morvel/Task.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace MediaStream {
namespace Testing {

// The decoder task the product lacks on this platform, for tests and benchmarks: ffmpeg's H.264
// decoder on "in"/"video" units, each picture out on "out"/"image" as planar 8-bit YUV420 in one
// buffer (tight planes). A unit that gives no picture pushes nothing.
class TestH264Decoder : public Morvel::Task {
public:
    explicit TestH264Decoder(const std::string& name);
    ~TestH264Decoder() override;

    void commence() override;
    void conclude() override {}
    bool process(const std::string& group, const std::vector<Morvel::Media*>& medias, Morvel::Output& output) override;

private:
    AVCodecContext* m_context = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
};

} // namespace Testing
} // namespace MediaStream
