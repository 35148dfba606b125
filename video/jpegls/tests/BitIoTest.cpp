// The byte buffer and the bit reader and writer: stuffing after 0xFF, the end of a scan, short
// reads and the bytes given back after a scan.
#include "video/jpegls/jpegls_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Runs the codec's byte and bit layer against plain byte vectors through its read and write
// callbacks. A Writer collects what the codec hands out, and most round trips put those bytes into
// a Source that a Reader pulls from. Bit calls belong between JIO_BitIOStart and JIO_BitIOStop,
// marker and byte calls outside that pair. Output is complete only after the flush in finish, so
// the bytes are taken from there and not from the sink directly.
struct Sink {
    std::vector<uint8_t> bytes;
};

int appendTo(void* user, const unsigned char* bytes, unsigned count)
{
    auto* sink = static_cast<Sink*>(user);
    sink->bytes.insert(sink->bytes.end(), bytes, bytes + count);
    return 1;
}

struct Source {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    // Caps the first read only. A value below the requested capacity makes that read come back
    // short while bytes are still left.
    unsigned firstChunk = JPEGLS_IO_BUFFER_SIZE;
    int calls = 0;
};

unsigned readFrom(void* user, unsigned char* buffer, unsigned capacity)
{
    auto* src = static_cast<Source*>(user);
    unsigned chunk = src->calls++ == 0 ? src->firstChunk : capacity;
    // The bytes left are one of the limits, so at the end of the data the result is 0 and the copy
    // moves nothing.
    size_t n = std::min<size_t>({capacity, chunk, src->bytes.size() - src->position});
    std::memcpy(buffer, src->bytes.data() + src->position, n);
    src->position += n;
    return static_cast<unsigned>(n);
}

struct Writer {
    Writer()
    {
        codec = JPEGLS_Create();
        codec->mode = 0;
        codec->write = appendTo;
        // The codec keeps a pointer to this member, so a Writer must stay where it was built. The
        // destructor body destroys the codec before the sink goes away.
        codec->writeUser = &sink;
        JIO_Init(codec);
    }
    ~Writer() { JPEGLS_Destroy(codec); }
    std::vector<uint8_t> finish()
    {
        JIO_Flush(codec);
        return sink.bytes;
    }
    JLSCodec* codec;
    Sink sink;
};

struct Reader {
    explicit Reader(Source& source)
    {
        codec = JPEGLS_Create();
        codec->mode = 1;
        codec->read = readFrom;
        // Only the address is kept, so the Source has to outlive the Reader.
        codec->readUser = &source;
        JIO_Init(codec);
    }
    ~Reader() { JPEGLS_Destroy(codec); }
    JLSCodec* codec;
};

// After a 0xFF byte the next byte carries seven bits below a zero top bit. In the first case 1010
// follows 0xFF, so the byte is 0, 1010 and padding 000, which is 0x50.
TEST(JpegLsBitIo, StuffsAZeroBitAfterFF)
{
    const struct {
        const char* name;
        std::vector<std::pair<uint32_t, int>> bits;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"ff then 1010", {{0xFF, 8}, {0xA, 4}}, {0xFF, 0x50}},
        {"ff at the end gets 00", {{0xFF, 8}}, {0xFF, 0x00}},
        {"plain byte", {{0xA5, 8}}, {0xA5}},
        {"partial byte padded", {{0x5, 3}}, {0xA0}},
        {"two ff in a row", {{0xFF, 8}, {0x7F, 7}, {0xFF, 8}}, {0xFF, 0x7F, 0xFF, 0x00}},
    };
    for (const auto& c : cases) {
        Writer w;
        JIO_BitIOStart(w.codec);
        for (const auto& [value, n] : c.bits) {
            JIO_PutBits(w.codec, value, n);
        }
        // The stop call completes the last byte, so it must come before the flush in finish: three
        // bits 101 become 0xA0.
        JIO_BitIOStop(w.codec);
        EXPECT_EQ(w.finish(), c.expected) << c.name;
    }
}

TEST(JpegLsBitIo, RandomBitsReadBackThroughStuffing)
{
    std::mt19937 rng(5);
    std::vector<std::pair<uint32_t, int>> fields;
    for (int i = 0; i < 20000; ++i) {
        // Widths run from 1 to 24, so the mask below never shifts by the full 32 bits.
        int n = 1 + static_cast<int>(rng() % 24);
        // Mostly ones, so that many 0xFF bytes appear.
        uint32_t v = (rng() % 4 ? 0xFFFFFFu : rng()) & ((1u << n) - 1);
        fields.emplace_back(v, n);
    }
    Writer w;
    JIO_BitIOStart(w.codec);
    for (const auto& [v, n] : fields) {
        JIO_PutBits(w.codec, v, n);
    }
    // The 70 zeros join the five that the unary code puts before its closing 1, so the reader must
    // count 75 in one call, across more bits than a 64-bit word holds.
    JIO_PutZeroBits(w.codec, 70);
    JIO_PutUnary(w.codec, 5);
    JIO_BitIOStop(w.codec);
    writeJMark(w.codec, 0xFFD9);
    Source src;
    src.bytes = w.finish();

    Reader r(src);
    JIO_BitIOStart(r.codec);
    for (size_t i = 0; i < fields.size(); ++i) {
        ASSERT_EQ(static_cast<uint32_t>(JIO_GetBits(r.codec, fields[i].second)), fields[i].first) << "field " << i;
    }
    EXPECT_EQ(JIO_GetUnaryBits(r.codec), 75);
    EXPECT_FALSE(JIO_Overrun(r.codec));
    JIO_BitIOStop(r.codec);
    EXPECT_EQ(readJMark(r.codec), 0xFFD9);
}

TEST(JpegLsBitIo, GivesBackReadAheadBytesAcrossARefill)
{
    // The scan ends at different distances from the end of the first 16380-byte buffer, so the
    // bytes read ahead sometimes lie before a refill.
    for (int tail : {1, 2, 3, 5, 8, 9, 12}) {
        Writer w;
        for (int i = 0; i < JPEGLS_IO_BUFFER_SIZE - 20 + tail; ++i) {
            writeUB(w.codec, 0x11);
        }
        JIO_BitIOStart(w.codec);
        // Twelve ones become 0xFF and then 0x78: the stuffed zero, the four ones left and three
        // padding bits. The marker must be found right behind these two bytes.
        JIO_PutBits(w.codec, 0xFFF, 12);
        JIO_BitIOStop(w.codec);
        writeJMark(w.codec, 0xFFD0);
        writeUB(w.codec, 0x42);
        Source src;
        src.bytes = w.finish();

        Reader r(src);
        for (int i = 0; i < JPEGLS_IO_BUFFER_SIZE - 20 + tail; ++i) {
            ASSERT_EQ(jgetc(r.codec), 0x11);
        }
        JIO_BitIOStart(r.codec);
        EXPECT_EQ(JIO_GetBits(r.codec, 12), 0xFFF) << tail;
        JIO_BitIOStop(r.codec);
        EXPECT_EQ(readJMark(r.codec), 0xFFD0) << tail;
        // The byte behind the marker shows that the position is exact, with nothing skipped or
        // read twice.
        EXPECT_EQ(jgetc(r.codec), 0x42) << tail;
    }
}

// A read that returns less than was asked for counts as the end of the input, although 200 bytes
// remain here. A read callback therefore has to fill the whole capacity until its data runs out.
TEST(JpegLsBitIo, ShortReadEndsTheInput)
{
    Source src;
    src.bytes.assign(300, 0x33);
    src.firstChunk = 100;
    Reader r(src);
    int n = 0;
    while (jgetc(r.codec) >= 0) {
        ++n;
    }
    EXPECT_EQ(n, 100);
    EXPECT_EQ(src.calls, 1);
    EXPECT_EQ(jgetc(r.codec), -1);
    EXPECT_EQ(src.calls, 1);
}

TEST(JpegLsBitIo, ReadingPastTheCodedDataIsAnOverrun)
{
    Source src;
    src.bytes = {0xAB, 0xCD, 0xFF, 0xD9};
    Reader r(src);
    JIO_BitIOStart(r.codec);
    EXPECT_EQ(JIO_GetBits(r.codec, 16), 0xABCD);
    // Using up the last coded bit is not yet an overrun; asking for one more is.
    EXPECT_FALSE(JIO_Overrun(r.codec));
    EXPECT_EQ(JIO_GetBits(r.codec, 1), 0); // filler, the marker is not scan data
    EXPECT_TRUE(JIO_Overrun(r.codec));
    JIO_BitIOStop(r.codec);
    EXPECT_EQ(readJMark(r.codec), 0xFFD9);
}

// The search passes over 0x12 and the stuffed pair FF 00, then returns FF FF as it stands instead
// of treating it as fill. That leaves FF D8 for the second call, and the third meets the end and
// returns 0.
TEST(JpegLsBitIo, MarkerReaderTakesFFFFAsAMarker)
{
    Source src;
    src.bytes = {0x12, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xD8};
    Reader r(src);
    EXPECT_EQ(readJMark(r.codec), 0xFFFF);
    EXPECT_EQ(readJMark(r.codec), 0xFFD8);
    EXPECT_EQ(readJMark(r.codec), 0);
}

TEST(JpegLsBitIo, FieldWritersAreBigEndian)
{
    Writer w;
    writeUB(w.codec, 0x01);
    writeUW(w.codec, 0x0203);
    writeUI(w.codec, 0x04050607);
    writeNbytes(w.codec, 0x08090A, 3);
    const std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Source src;
    src.bytes = w.finish();
    EXPECT_EQ(src.bytes, expected);
    Reader r(src);
    EXPECT_EQ(readUB(r.codec), 1);
    EXPECT_EQ(readUW(r.codec), 0x0203);
    EXPECT_EQ(readUI(r.codec), 0x04050607u);
    EXPECT_EQ(readNbytes(r.codec, 3), 0x08090Au);
}

int failingWrite(void*, const unsigned char*, unsigned)
{
    return 0;
}

TEST(JpegLsBitIo, FailingWriteCallbackSetsTheErrorState)
{
    JLSCodec* c = JPEGLS_Create();
    std::string messages;
    JPEGLS_SetMessageCallback(
        c, [](void* user, const char* text) { *static_cast<std::string*>(user) += text; }, &messages);
    c->mode = 0;
    c->write = failingWrite;
    JIO_Init(c);
    // One byte more than the buffer holds, so the codec has to call the write callback without an
    // explicit flush.
    for (int i = 0; i <= JPEGLS_IO_BUFFER_SIZE; ++i) {
        writeUB(c, 1);
    }
    EXPECT_EQ(c->errorState, 2);
    EXPECT_EQ(JPEGLS_CheckOk(c), 0);
    // The text appears once, so the failure is reported a single time.
    EXPECT_EQ(messages, "IO error : unexpected read or write EOF");
    c->errorState = 0;
    JPEGLS_Destroy(c);
}

} // namespace
