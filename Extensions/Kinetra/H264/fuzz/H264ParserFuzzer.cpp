#include "Extensions/Kinetra/H264/FFMPEGDecoder.h"
#include "Extensions/Kinetra/H264/FFMPEGInterface.h"
#include "Extensions/Kinetra/H264/H264DeclaredPicture.h"
#include "Extensions/Kinetra/H264/H264DecoderAccount.h"
#include "Extensions/Kinetra/H264/H264Parser.h"
#include "Extensions/Kinetra/H264/H264PictureBudget.h"
#include "Extensions/Kinetra/H264/testing/PictureBufferWatch.h"
#include "Extensions/Kinetra/VideoComponents/IScreenDecoder.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace {

// The budget the decoder's pictures are held to: a few small pictures, so that a set declaring a
// larger one (read by the budget or only by the decoder) meets its refusal.
constexpr std::uint64_t kBudgetBytes = std::uint64_t(24) << 20;

// The real calls; every picture handed out, and every buffer the decoder's pools keep, must lie
// within what the budget counts.
class CheckedPictures : public H264Testing::PictureBufferWatch {
public:
    explicit CheckedPictures(std::shared_ptr<H264PictureBudget> budget) : m_budget(std::move(budget)) {}

    int avcodec_receive_frame(AVCodecContext* context, AVFrame* frame) override
    {
        const int status = FFMPEGInterface::avcodec_receive_frame(context, frame);
        if (status != 0)
            return status;
        std::uint64_t bytes = 0;
        for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame->buf[plane]; ++plane)
            bytes += frame->buf[plane]->size;
        if (bytes > m_budget->allocatedBytes() || m_budget->bytesInUse() > kBudgetBytes)
            __builtin_trap();
        checkPools();
        return status;
    }

    void checkPools() const
    {
        if (bufferBytes() > m_budget->allocatedBytes())
            __builtin_trap();
    }

private:
    std::shared_ptr<H264PictureBudget> m_budget;
};

void checkParser(const std::vector<std::uint8_t>& buffer)
{
    try {
        H264Parser parser(buffer);
        for (const auto& frame : parser.frames()) {
            for (const auto& unit : frame->nalUnits()) {
                // 8192 macroblocks a side, doubled in height for field coding.
                if (unit->frameWidth() < 1 || unit->frameWidth() > 16u * 8192 || unit->frameHeight() < 1 ||
                    unit->frameHeight() > 32u * 8192)
                    __builtin_trap();
                if (unit->payload() < buffer.data() ||
                    unit->payload() + unit->payloadLength() > buffer.data() + buffer.size())
                    __builtin_trap();
                if (unit->type() == H264NalTypes::IdrSlice || unit->type() == H264NalTypes::NonIdrSlice)
                    (void)unit->sliceType();
            }
        }
    } catch (const H264ParseError&) {
    }
}

// The bytes decoded as an owner decodes a unit: its sets charged first, then the decoder, its
// pictures held to the owner's account, given the unit.
void checkDecoder(const std::vector<std::uint8_t>& buffer)
{
    auto budget = std::make_shared<H264PictureBudget>(H264PictureBudget::Limits{16, kBudgetBytes});
    H264DeclaredPicture picture = H264DeclaredPicture::ofSize(64, 64);
    try {
        const H264DeclaredPicture declared = H264DeclaredPicture::largestIn(buffer, buffer.size());
        if (declared.bytesHeld() > picture.bytesHeld())
            picture = declared;
        budget->charge(1, picture, "the unit");
    } catch (const std::exception&) {
        // Unreadable or past the budget: an owner drops such a unit before a decoder sees it.
        return;
    }
    {
        DecoderConfig config;
        config.codec.name = "H264";
        config.codec.chroma = ChromaSampling::Chroma_420;
        config.size = {64, 64};
        config.outputFormats = {MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::Any)};
        config.pictures = std::make_shared<H264DecoderAccount>(budget, 1, "the decoder");
        const auto pictures = std::make_shared<CheckedPictures>(budget);
        FFMPEGDecoder decoder(config, pictures);
        DecoderData unit;
        unit.data = buffer;
        try {
            decoder.decode(std::move(unit), DecodeMode::Normal);
        } catch (const std::exception&) {
        }
        if (budget->bytesInUse() > kBudgetBytes)
            __builtin_trap();
        // Idle, the decoder still counts the buffers its pools keep.
        pictures->checkPools();
    }
    // Every picture is given back with its decoder.
    if (budget->allocatedBytes() != 0)
        __builtin_trap();
}

} // namespace

// Any bytes: the parser either yields frames whose sizes lie inside what the SPS limits allow or
// refuses a header; it never reads outside the buffer or hangs. Decoded by the linked decoder as an
// owner decodes them, whatever sets they carry and however the decoder reads them, the pictures it
// makes stay within the budget they are held to, each picture handed out and each buffer the
// decoder's pools keep is counted, and all of them are given back with the decoder.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> buffer(data, data + size);
    checkParser(buffer);
    checkDecoder(buffer);
    return 0;
}
