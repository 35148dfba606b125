#include "Extensions/Kinetra/H264/H264SpsReader.h"
#include "Extensions/Kinetra/H264/H264DeclaredPicture.h"
#include "Extensions/Kinetra/H264/H264Parser.h"
#include "Extensions/Kinetra/H264/testing/BitWriter.h"
#include "Extensions/Kinetra/H264/testing/SpsWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using H264Testing::SetShape;

namespace {

// What the linked libavcodec makes of a set: its H.264 decoder opened on the set, a PPS and an
// IDR slice, and the context read once the slice's header has sized the picture.
struct DecoderReading {
    std::uint32_t codedWidth = 0, codedHeight = 0;
    // From the pixel format the decoder holds its pictures in: 1 4:2:0, 2 4:2:2, 3 4:4:4.
    std::uint32_t chromaFormat = 0;
    std::uint32_t bitDepth = 0;
    std::uint32_t references = 0;
};

struct ContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

std::optional<DecoderReading> decoderReads(const std::vector<std::uint8_t>& set, const SetShape& shape)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec)
        throw std::runtime_error("no H.264 decoder in the linked libavcodec");
    std::unique_ptr<AVCodecContext, ContextFree> context(avcodec_alloc_context3(codec));
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        throw std::runtime_error("the H.264 decoder does not open");
    const std::vector<std::uint8_t> bytes = H264Testing::join({set, H264Testing::ppsAndIdrSliceOf(shape)});
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (av_new_packet(packet.get(), static_cast<int>(bytes.size())) < 0)
        throw std::runtime_error("no packet");
    std::memcpy(packet->data, bytes.data(), bytes.size());
    avcodec_send_packet(context.get(), packet.get());
    if (context->coded_width <= 0 || context->coded_height <= 0 || context->pix_fmt == AV_PIX_FMT_NONE)
        return std::nullopt;
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(context->pix_fmt);
    DecoderReading reading;
    reading.codedWidth = static_cast<std::uint32_t>(context->coded_width);
    reading.codedHeight = static_cast<std::uint32_t>(context->coded_height);
    reading.chromaFormat = format->nb_components < 3    ? 0
                           : format->log2_chroma_h == 1 ? 1
                           : format->log2_chroma_w == 1 ? 2
                                                        : 3;
    reading.bitDepth = static_cast<std::uint32_t>(format->comp[0].depth);
    reading.references = static_cast<std::uint32_t>(context->refs);
    return reading;
}

// Whether the decoder reads a profile's sets where the standard writes their fields: a set of the
// profile written as the standard writes it, 4:2:2 10-bit where it carries a chroma format, comes
// back as written.
bool decoderKnows(std::uint32_t profile)
{
    if (!H264Testing::standardNamesProfile(profile))
        return false;
    SetShape probe;
    probe.profile = profile;
    probe.references = 2;
    const bool chroma = H264Testing::standardGivesChromaFormat(profile);
    if (chroma) {
        probe.chromaFormat = 2;
        probe.bitDepth = 10;
    }
    const std::optional<DecoderReading> reading = decoderReads(H264Testing::setOf(probe), probe);
    return reading && reading->codedWidth == 176 && reading->codedHeight == 144 &&
           reading->chromaFormat == (chroma ? 2u : 1u) && reading->bitDepth == (chroma ? 10u : 8u) &&
           reading->references == 2;
}

struct Generated {
    std::string name;
    SetShape shape;
};

std::string describe(const SetShape& s)
{
    return "profile " + std::to_string(s.profile) + (s.writesChromaFields() ? " with" : " without") +
           " chroma fields, chroma " + std::to_string(s.chromaFormat) + (s.separatePlanes ? " in planes" : "") +
           ", depth " + std::to_string(s.bitDepth) + ", " + std::to_string(s.widthInMbs) + "x" +
           std::to_string(s.heightInMbs) + (s.frameMbsOnly ? " frames" : " field pairs") + ", order type " +
           std::to_string(s.orderType) + ", " + std::to_string(s.references) + " refs" +
           (s.scalingLists ? ", scaling lists" : "") +
           (s.reorder >= 0 ? ", VUI reorder " + std::to_string(s.reorder)
            : s.plainVui   ? ", plain VUI"
                           : "");
}

// Every profile the standard names and two it does not, each written with and without the chroma
// fields (as the standard writes it and as a sender may write it against the standard); chroma
// 0 to 3 and separate planes, depths, frame-order types, field coding, VUI or none, scaling lists
// and sizes up to 8K, the smaller variations taking turns.
std::vector<Generated> generatedSets()
{
    const std::vector<std::uint32_t> profiles = {66,  77,  88,  100, 110, 122, 244, 44, 83, 86,
                                                 118, 128, 134, 135, 138, 139, 144, 0,  255};
    struct Chroma {
        std::uint32_t format;
        bool planes;
    };
    const std::vector<Chroma> chromas = {{0, false}, {1, false}, {2, false}, {3, false}, {3, true}};
    struct Size {
        std::uint32_t width, height;
    };
    const std::vector<Size> sizes = {{11, 9}, {1, 1}, {120, 68}, {11, 9}, {40, 23}};
    std::vector<Generated> sets;
    std::size_t turn = 0;
    for (const std::uint32_t profile : profiles) {
        for (const bool written : {true, false}) {
            bool eightK = true;
            for (const Chroma& chroma : written ? chromas : std::vector<Chroma>{{1, false}}) {
                for (const std::uint32_t depth :
                     written ? std::vector<std::uint32_t>{8, 10, 14} : std::vector<std::uint32_t>{8}) {
                    for (const std::uint32_t order : {0u, 1u, 2u}) {
                        SetShape s;
                        s.profile = profile;
                        s.chromaFields = written ? SetShape::ChromaFields::Written : SetShape::ChromaFields::Left;
                        s.chromaFormat = chroma.format;
                        s.separatePlanes = chroma.planes;
                        s.bitDepth = depth;
                        s.orderType = order;
                        ++turn;
                        s.references = 1 + turn % 5;
                        s.frameMbsOnly = turn % 3 != 0;
                        s.scalingLists = written && turn % 4 == 1;
                        s.reorder = turn % 3 == 1 ? static_cast<int>(turn % 4) : -1;
                        s.plainVui = turn % 3 == 2;
                        const Size size = sizes[turn % sizes.size()];
                        s.widthInMbs = size.width;
                        s.heightInMbs = s.frameMbsOnly ? size.height : (size.height + 1) / 2;
                        // One 8K set of each profile and form, as a sender's that a reader
                        // misreading the profile would charge as a small one.
                        if (eightK && order == 1) {
                            s.widthInMbs = 480;
                            s.heightInMbs = s.frameMbsOnly ? 270 : 135;
                            eightK = false;
                        }
                        sets.push_back({describe(s), s});
                    }
                }
            }
        }
    }
    return sets;
}

// The reader reads each set as the linked decoder does, for every profile that decoder reads as
// the standard writes it, and refuses every other profile: a set whose size the decoder finds
// elsewhere than the reader is the one a budget charges too little for.
TEST(H264SpsReader, ReadsEachSetAsTheLinkedDecoderDoes)
{
    av_log_set_level(AV_LOG_QUIET);
    std::map<std::uint32_t, bool> known;
    std::size_t compared = 0, refused = 0, undecoded = 0, cutShort = 0;
    for (const Generated& row : generatedSets()) {
        const SetShape& shape = row.shape;
        if (!known.count(shape.profile))
            known[shape.profile] = decoderKnows(shape.profile);
        const std::vector<std::uint8_t> set = H264Testing::setOf(shape);
        std::optional<H264SpsDemand> demand;
        std::string reason;
        try {
            demand = H264SpsReader::read(set.data() + 3, set.size() - 3);
        } catch (const H264ParseError& error) {
            reason = error.reason();
        }
        if (!known[shape.profile]) {
            ++refused;
            EXPECT_FALSE(demand) << row.name << ": read as " << demand->codedWidth << "x" << demand->codedHeight;
            EXPECT_NE(reason.find("profile_idc " + std::to_string(shape.profile)), std::string::npos)
                << row.name << ": " << reason;
            EXPECT_THROW(H264DeclaredPicture::largestIn(set, set.size()), H264ParseError) << row.name;
            continue;
        }
        const std::optional<DecoderReading> decoder = decoderReads(set, shape);
        // A set written as the standard writes it decodes unless it asks for what the decoder
        // does not take (separate colour planes): otherwise the table itself is wrong.
        const bool standardForm = shape.writesChromaFields() == H264Testing::standardGivesChromaFormat(shape.profile);
        if (standardForm && !(shape.writesChromaFields() && shape.separatePlanes))
            EXPECT_TRUE(decoder) << row.name << ": the decoder takes no picture of it";
        if (!decoder) {
            ++undecoded;
            continue;
        }
        // The decoder reads past the end of a set as zeros where the reader refuses it; only a set
        // written against its profile's form ends inside the fields the reader needs.
        if (!demand && !standardForm && reason.find("the set ends early") != std::string::npos) {
            ++cutShort;
            continue;
        }
        ++compared;
        ASSERT_TRUE(demand) << row.name << ": " << reason;
        EXPECT_EQ(demand->codedWidth, decoder->codedWidth) << row.name;
        EXPECT_EQ(demand->codedHeight, decoder->codedHeight) << row.name;
        EXPECT_EQ(demand->chromaFormat, decoder->chromaFormat) << row.name;
        EXPECT_EQ(demand->bitDepth, decoder->bitDepth) << row.name;
        EXPECT_EQ(demand->referenceFrames, decoder->references) << row.name;
    }
    // Most sets are compared; the profiles the standard does not name are refused whatever the
    // decoder.
    EXPECT_GE(compared, 400u);
    EXPECT_GE(refused, 2 * 46u);
    std::printf("%zu sets compared with the decoder, %zu refused for their profile, %zu the decoder takes no "
                "picture of, %zu cut short for the reader\n",
                compared, refused, undecoded, cutShort);
}

} // namespace
