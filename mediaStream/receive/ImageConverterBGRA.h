#pragma once

#include "mediaStream/Morvel/MirFormat.h"
#include "mediaStream/Morvel/Task.h"

class Media_Image_Raw;

namespace MediaStream {

// The task of an unsliced graph between the decoder and the renderer adapter: turns planar 8-bit
// YCbCr 4:2:0 images into BGRA (alpha 0) and passes BGRA images in their natural layout on
// unchanged. An image of any other format, one whose buffer is smaller than its planes, or one the
// conversion refuses, is dropped with an error line: nothing unconverted goes on.
class ImageConverterBGRA : public Morvel::Task {
public:
    explicit ImageConverterBGRA(const std::string& name);
    ~ImageConverterBGRA() override;

    void commence() override {}
    void conclude() override {}
    bool process(const std::string& group, const std::vector<Morvel::Media*>& medias, Morvel::Output& output) override;

    // The BGRA format of the images made here.
    static MirFormat bgraFormat();
    // Whether an image is planar 8-bit 4:2:0 whose buffer holds its three planes.
    static bool isConvertibleYuv420(const Media_Image_Raw& image);
    std::uint64_t refusedImages() const { return m_refused; }

private:
    std::uint64_t m_refused = 0;
};

} // namespace MediaStream
