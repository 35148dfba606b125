#include "mediaStream/receive/ImageConverterBGRA.h"

#include "mediaStream/Morvel/Media_Image_Raw.h"
#include "mediaStream/Morvel/Output.h"
#include "mediaStream/receive/PushMedia.h"
#include "mediaStream/receive/Yuv420ToBgra.h"
#include "utilities/Log/LogStream.h"

#include <cstring>

namespace MediaStream {

ImageConverterBGRA::ImageConverterBGRA(const std::string& name) : Morvel::Task(name, "ImageConverterBGRA", false)
{
    addInputPin("in", "image", "Image_Raw");
    addOutputPin("out", "image", "Image_Raw");
}

ImageConverterBGRA::~ImageConverterBGRA() = default;

MirFormat ImageConverterBGRA::bgraFormat()
{
    return MirFormat(mirBGRA, MirType::UINT8, MirLayout::PIXEL, MirAlignment::ALIGN1, MirInterlace::PROGRE,
                     MirBitDepth::BDDEF);
}

bool ImageConverterBGRA::isConvertibleYuv420(const Media_Image_Raw& image)
{
    const MirFormat& f = image.getFormat();
    if (std::strcmp(f.meaning, mirYUV420) != 0 || f.type != MirType::UINT8 || f.layout != MirLayout::PLANAR ||
        image.getWidth() < 2 || image.getHeight() < 2) {
        return false;
    }
    const std::uint64_t yStep = Media_Image_Raw::getNumBytesPerLine(image.getWidth(), f);
    const std::uint64_t cStep = Media_Image_Raw::getNumBytesPerLine(image.getWidth() / 2, f);
    const std::uint64_t h = image.getHeight();
    const std::uint64_t needed = yStep * h + 2 * ((cStep * h) / 2);
    return image.getBuffer(0) && image.getBufferSize(0) >= needed && yStep <= 0x7FFFFFFF;
}

bool ImageConverterBGRA::process(const std::string&, const std::vector<Morvel::Media*>& medias, Morvel::Output& output)
{
    if (medias.empty() || !medias[0]) {
        return true;
    }
    Morvel::Media* media = medias[0];
    auto* input = dynamic_cast<Media_Image_Raw*>(media);
    if (!input) {
        LOG_ERROR("ImageConverterBGRA::process - " << getName() << ": input of type " << media->getType()
                                                   << " dropped, an Image_Raw is needed");
        ++m_refused;
        Morvel::endMediaUsage(media);
        return true;
    }
    const std::uint32_t w = input->getWidth();
    const std::uint32_t h = input->getHeight();
    MirFormat out = bgraFormat();
    const MirFormat& in = input->getFormat();
    const MirAlignment natural = Media_Image_Raw::getMaxNaturalAlignment(w, out);
    if (std::strcmp(in.meaning, mirBGRA) == 0 && in.type == MirType::UINT8 && in.layout == MirLayout::PIXEL &&
        in.alignment == natural && in.interlace == MirInterlace::PROGRE && in.bitDepth == MirBitDepth::BDDEF) {
        pushAndRelease(output, "out", "image", input);
        return true;
    }
    if (!isConvertibleYuv420(*input)) {
        LOG_ERROR("ImageConverterBGRA::process - " << getName() << ": image " << w << " x " << h << " in "
                                                   << Media_Image_Raw::format2string(in) << " with "
                                                   << input->getBufferSize(0)
                                                   << " bytes dropped: planar 8-bit YUV420 holding its planes or "
                                                      "BGRA is needed");
        ++m_refused;
        Morvel::endMediaUsage(input);
        return true;
    }
    const std::uint32_t yStep = Media_Image_Raw::getNumBytesPerLine(w, in);
    const std::uint32_t cStep = Media_Image_Raw::getNumBytesPerLine(w / 2, in);
    const auto* y = static_cast<const std::uint8_t*>(input->getBuffer(0));
    const std::uint8_t* cb = y + static_cast<std::size_t>(yStep) * h;
    const std::uint8_t* cr = cb + (static_cast<std::size_t>(cStep) * h) / 2;
    Media_Image_Raw* image = new Media_Image_Raw(w, h, out);
    image->useBirthTime(*input);
    image->m_timestamp = input->m_timestamp;
    // The even part: 4:2:0 chroma covers two rows and columns a sample; a last odd row or column
    // repeats the even one before it.
    const int ew = static_cast<int>(w & ~1u);
    const int eh = static_cast<int>(h & ~1u);
    const int outStep = static_cast<int>(image->getRowStepSize());
    const bool converted = convertYuv420ToBgra(y, static_cast<int>(yStep), cb, static_cast<int>(cStep), cr,
                                               static_cast<int>(cStep), image->getData(), outStep, ew, eh, 0);
    Morvel::endMediaUsage(input);
    if (!converted) {
        LOG_ERROR("ImageConverterBGRA::process - " << getName() << ": conversion of " << w << " x " << h
                                                   << " refused, image dropped");
        ++m_refused;
        Morvel::endMediaUsage(image);
        return true;
    }
    std::uint8_t* data = image->getData();
    if (static_cast<std::uint32_t>(ew) < w) {
        for (int r = 0; r < eh; ++r) {
            std::memcpy(data + static_cast<std::size_t>(r) * outStep + 4 * ew,
                        data + static_cast<std::size_t>(r) * outStep + 4 * (ew - 1), 4);
        }
    }
    if (static_cast<std::uint32_t>(eh) < h) {
        std::memcpy(data + static_cast<std::size_t>(eh) * outStep, data + static_cast<std::size_t>(eh - 1) * outStep,
                    4 * w);
    }
    pushAndRelease(output, "out", "image", image);
    return true;
}

} // namespace MediaStream
