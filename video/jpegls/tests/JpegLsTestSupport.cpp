/*
 * Makes synthetic images, runs them through the codec under test and through CharLS, and takes the
 * resulting streams apart, so that tests can compare pixels, messages and marker segments. Images
 * are pixel-interleaved throughout; only the CharLS calls convert to and from planes, for
 * interleave 0. The codec reads and writes through callbacks whose user pointers refer to the
 * caller's vectors or to a local Reader, so these must outlive the session calls. Codec gathers
 * the messages of its handle, and the overloads that take no Codec create one for a single call.
 * The stream and seed collections at the end are built from these same helpers.
 */
#include "video/jpegls/tests/JpegLsTestSupport.h"

#include <charls/charls.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

namespace JpegLsTest {

const char* patternName(Pattern pattern)
{
    switch (pattern) {
    case Pattern::Desktop:
        return "desktop";
    case Pattern::Text:
        return "text";
    case Pattern::Flat:
        return "flat";
    case Pattern::Gradient:
        return "gradient";
    case Pattern::Noise:
        return "noise";
    case Pattern::Photo:
        return "photo";
    }
    // Reached only by a value that is no listed pattern. Leaving out a default label lets
    // compilers warn when an enumerator is missing above.
    return "?";
}

// The same arguments and seed repeat the same image. Random numbers are drawn in loop order, line
// by line and component by component, so reordering the loops changes the Noise, Photo and Desktop
// images.
std::vector<uint8_t> makeImage(Pattern pattern, int width, int height, int components, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> img(static_cast<size_t>(width) * height * components);
    // Widening y first keeps the whole index calculation in size_t, out of reach of int overflow.
    auto at = [&](int x, int y, int k) -> uint8_t& {
        return img[(static_cast<size_t>(y) * width + x) * components + k];
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int k = 0; k < components; ++k) {
                int v = 0;
                switch (pattern) {
                case Pattern::Flat:
                    v = 200 - 40 * k;
                    break;
                case Pattern::Gradient:
                    // Wraps instead of saturating: in the top line of component 0, x = 85 gives
                    // 255 and x = 86 gives 2, so the ramp also contains hard edges.
                    v = (x * 3 + y * 2 + k * 50) & 0xFF;
                    break;
                case Pattern::Noise:
                    v = static_cast<int>(rng() & 0xFF);
                    break;
                case Pattern::Photo: {
                    // Positions are fractions of the image size, so the motif scales with the
                    // dimensions.
                    const double fx = x / static_cast<double>(width), fy = y / static_cast<double>(height);
                    if (fx > 0.12 && fx < 0.3 && fy > 0.6 && fy < 0.85) {
                        v = 90 + 30 * k; // a flat patch: run mode
                    } else {
                        const double tone = 118 + 70 * std::sin(6.3 * fx + 1.7 * k) * std::cos(4.1 * fy - 0.9 * k) +
                                            30 * std::sin(23.0 * fx * fy + k);
                        const int edge = (x + 2 * y) % 97 < 3 ? 60 : 0;
                        // The tone lies within 118 plus or minus 100, so an edge and the noise of
                        // -4 to 4 can reach 282; the clamp prevents a wrap to dark.
                        v = std::clamp(static_cast<int>(tone) + edge + static_cast<int>(rng() % 9) - 4, 0, 255);
                    }
                    break;
                }
                case Pattern::Text:
                    // Glyph-like strokes: dark pixels on a light background in 8x12 cells.
                    v = (((x % 8) == 2 || (y % 12) == 5 || ((x + y) % 11) == 0) && (x / 8 + y / 12) % 3 != 0) ? 20 + k
                                                                                                              : 235;
                    break;
                case Pattern::Desktop: {
                    // Title bar, window with text, a gradient panel and a photo-like noisy region.
                    if (y < height / 8) {
                        // The division truncates: 48 lines give a bar of 6, and images under 8
                        // lines have none.
                        v = 60 + 10 * k;
                    } else if (x < width / 2 && y < height / 2) {
                        bool ink = (x % 7 == 1 || y % 9 == 3) && ((x / 7 + y / 9) % 4 != 0);
                        v = ink ? 10 : 250 - k;
                    } else if (x >= width / 2 && y < height / 2) {
                        v = (x + 2 * y + 30 * k) & 0xFF;
                    } else if (x < width / 2) {
                        v = std::clamp(128 + (x - y) / 2 + static_cast<int>(rng() % 21) - 10 + 20 * k, 0, 255);
                    } else {
                        // One constant for all components gives long runs and, under a colour
                        // transform, equal samples.
                        v = 128;
                    }
                    break;
                }
                }
                at(x, y, k) = static_cast<uint8_t>(v);
            }
        }
    }
    return img;
}

// The callback keeps the address of this object, so a Codec has to stay where it was constructed;
// a copied or moved one would still report to the old address.
Codec::Codec() : handle(JPEGLS_Create())
{
    JPEGLS_SetMessageCallback(
        handle, [](void* user, const char* text) { static_cast<Codec*>(user)->messages.emplace_back(text); }, this);
}

Codec::~Codec()
{
    JPEGLS_Destroy(handle);
}

std::string Codec::allMessages() const
{
    std::string all;
    for (const auto& m : messages) {
        all += m;
        // The separator keeps a search text from matching across the end of one message and the
        // start of the next.
        all += '|';
    }
    return all;
}

namespace {

int appendBytes(void* user, const unsigned char* bytes, unsigned count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    out->insert(out->end(), bytes, bytes + count);
    return 1;
}

// Borrows the stream. The chunk limits what one call delivers, which lets a test force the decoder
// to refill its input at arbitrary points.
struct Reader {
    const std::vector<uint8_t>* data;
    size_t position;
    unsigned chunk;
};

unsigned readBytes(void* user, unsigned char* buffer, unsigned capacity)
{
    auto* r = static_cast<Reader*>(user);
    size_t left = r->data->size() - r->position;
    size_t n = std::min<size_t>({left, capacity, r->chunk});
    // An empty vector may return a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (n > 0) {
        std::memcpy(buffer, r->data->data() + r->position, n);
    }
    r->position += n;
    return static_cast<unsigned>(n);
}

} // namespace

// On failure the reason stays in codec.messages, and out may already hold bytes that were
// delivered before the error.
bool encodeOurs(Codec& codec, const JInfo& info, const void* pixels, std::vector<uint8_t>& out)
{
    out.clear();
    if (!JPEGLS_StartEncode(codec.handle, appendBytes, &out, &info)) {
        return false;
    }
    // Bytes per line, with two per sample above alphabet 256: 12 pixels of 3 components at 65536
    // make 72.
    const ptrdiff_t stride = static_cast<ptrdiff_t>(info.width) * info.components * (info.alphabet > 256 ? 2 : 1);
    return JPEGLS_Encode(codec.handle, pixels, stride) == 1;
}

// Failure shows only as an empty vector, because the messages vanish with the local codec.
std::vector<uint8_t> encodeOurs(const JInfo& info, const void* pixels)
{
    Codec codec;
    std::vector<uint8_t> out;
    if (!encodeOurs(codec, info, pixels, out)) {
        out.clear();
    }
    return out;
}

Decoded decodeOurs(Codec& codec, const std::vector<uint8_t>& stream, unsigned readChunk)
{
    Decoded d;
    // A codec may be reused for several streams; clearing first ties the messages to this one.
    codec.messages.clear();
    Reader reader{&stream, 0, readChunk};
    if (JPEGLS_StartDecode(codec.handle, readBytes, &reader) && JPEGLS_GetInfo(codec.handle, &d.info)) {
        // Asked of the codec rather than computed from width and components, because a mapping
        // table can triple the line.
        size_t line = JPEGLS_GetOutputLineBytes(codec.handle);
        d.pixels.resize(line * d.info.height);
        d.ok = JPEGLS_DecodeToBuffer(codec.handle, d.pixels.data(), static_cast<ptrdiff_t>(line), d.pixels.size());
    }
    // Collected after decoding, so warnings of a successful run, such as a missing EOI, are
    // included.
    d.messages = codec.allMessages();
    return d;
}

Decoded decodeOurs(const std::vector<uint8_t>& stream)
{
    Codec codec;
    return decodeOurs(codec, stream);
}

// Component count and alphabet exist in both the frame and its first scan, and both are set to
// agree. A test that changes one afterwards creates a mismatch.
JInfo makeInfo(int width, int height, int components, int interleave, int near, int alphabet)
{
    JInfo info;
    JPEGLS_GetDefaultInfo(&info);
    info.width = width;
    info.height = height;
    info.components = components;
    info.alphabet = alphabet;
    info.scans[0].components = components;
    info.scans[0].interleave = interleave;
    info.scans[0].near = near;
    info.scans[0].alphabet = alphabet;
    return info;
}

// Plane k starts at k * area: two pixels B G R B G R become B B G G R R.
std::vector<uint8_t> toPlanar(const std::vector<uint8_t>& pixels, int width, int height, int components)
{
    std::vector<uint8_t> planar(pixels.size());
    const size_t area = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < area; ++i) {
        for (int k = 0; k < components; ++k) {
            planar[k * area + i] = pixels[i * components + k];
        }
    }
    return planar;
}

std::vector<uint8_t> fromPlanar(const std::vector<uint8_t>& planar, int width, int height, int components)
{
    std::vector<uint8_t> pixels(planar.size());
    const size_t area = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < area; ++i) {
        for (int k = 0; k < components; ++k) {
            pixels[i * components + k] = planar[k * area + i];
        }
    }
    return pixels;
}

std::vector<uint8_t> encodeCharLs(const std::vector<uint8_t>& pixels, int width, int height, int components,
                                  int interleave, int near)
{
    charls::jpegls_encoder encoder;
    encoder.frame_info({static_cast<uint32_t>(width), static_cast<uint32_t>(height), 8, components})
        .interleave_mode(static_cast<charls::interleave_mode>(interleave))
        .near_lossless(near);
    std::vector<uint8_t> out(encoder.estimated_destination_size());
    encoder.destination(out);
    const std::vector<uint8_t> source = interleave == 0 ? toPlanar(pixels, width, height, components) : pixels;
    // The buffer was sized by estimate; encode returns the bytes really written, and the rest is
    // cut off.
    out.resize(encoder.encode(source));
    return out;
}

std::vector<uint8_t> decodeCharLs(const std::vector<uint8_t>& stream, int& interleave)
{
    // Passing true parses the header at once, which the frame and interleave queries below depend
    // on.
    charls::jpegls_decoder decoder(stream, true);
    const auto frame = decoder.frame_info();
    interleave = static_cast<int>(decoder.interleave_mode());
    std::vector<uint8_t> out(decoder.destination_size());
    decoder.decode(out);
    if (interleave == 0) {
        return fromPlanar(out, static_cast<int>(frame.width), static_cast<int>(frame.height), frame.component_count);
    }
    return out;
}

int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size()) {
        // Far above 255, the largest possible sample difference, so a size mismatch fails every
        // tolerance.
        return 1 << 20;
    }
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
    }
    return worst;
}

// Walks segments by their length, so payload bytes that look like markers are not listed. The SOS
// length covers only its header, and the coded data behind it is searched byte by byte.
std::vector<Marker> listMarkers(const std::vector<uint8_t>& s)
{
    std::vector<Marker> out;
    size_t i = 0;
    while (i + 1 < s.size()) {
        // In coded data a 0xFF is followed by a byte with a clear top bit, so a second byte below
        // 0x80 is no marker. For 0xFF 0xFF a single step lets the second 0xFF begin one.
        if (s[i] != 0xFF || s[i + 1] < 0x80 || s[i + 1] == 0xFF) {
            ++i;
            continue;
        }
        const int code = 0xFF00 | s[i + 1];
        const bool standalone = code == 0xFFD8 || code == 0xFFD9 || (code >= 0xFFD0 && code <= 0xFFD7);
        Marker m{code, i, 0};
        if (!standalone && i + 3 < s.size()) {
            m.length = (s[i + 2] << 8) | s[i + 3];
        }
        out.push_back(m);
        i += 2 + static_cast<size_t>(m.length);
    }
    return out;
}

std::vector<int> markerCodes(const std::vector<uint8_t>& stream)
{
    std::vector<int> codes;
    for (const Marker& m : listMarkers(stream)) {
        codes.push_back(m.code);
    }
    return codes;
}

std::optional<Marker> findMarker(const std::vector<Marker>& markers, int code, int occurrence)
{
    for (const Marker& m : markers) {
        // The count drops only on a matching code, because && stops earlier otherwise; occurrence
        // 0 means the first match.
        if (m.code == code && occurrence-- == 0) {
            return m;
        }
    }
    return std::nullopt;
}

// All five are coded with NEAR 0, so the stored pixels are exactly what a decoder must return,
// also for the one made by CharLS.
std::vector<StreamCase> sampleStreams()
{
    std::vector<StreamCase> out;
    const auto rgb = makeImage(Pattern::Desktop, 64, 48, 3);
    const auto gray = makeImage(Pattern::Text, 64, 48, 1);
    out.push_back({"line", encodeOurs(makeInfo(64, 48, 3, 1, 0), rgb.data()), rgb});
    out.push_back({"pixel", encodeOurs(makeInfo(64, 48, 3, 2, 0), rgb.data()), rgb});
    out.push_back({"plane", encodeOurs(makeInfo(64, 48, 3, 0, 0), rgb.data()), rgb});
    out.push_back({"gray", encodeOurs(makeInfo(64, 48, 1, 1, 0), gray.data()), gray});
    out.push_back({"charls line", encodeCharLs(rgb, 64, 48, 3, 1, 0), rgb});
    return out;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> fuzzerSeeds()
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    for (auto& c : sampleStreams()) {
        std::string name = c.name;
        // The names become file names: "charls line" turns into charls-line.jls.
        std::replace(name.begin(), name.end(), ' ', '-');
        seeds.emplace_back(name + ".jls", std::move(c.stream));
    }
    const auto small = makeImage(Pattern::Desktop, 12, 9, 3);
    // One small stream that combines near-lossless coding, restarts, a colour transform and a
    // changed reset, to exercise the optional segments together.
    JInfo info = makeInfo(12, 9, 3, 1, 2);
    info.restart = 1;
    info.restartInterval = 2;
    info.scans[0].colorXForm = 3;
    info.scans[0].reset = 20;
    seeds.emplace_back("near-restart-xform.jls", encodeOurs(info, small.data()));
    JInfo sub = makeInfo(12, 9, 3, 1, 0);
    sub.sampX[0] = sub.sampY[0] = 2;
    seeds.emplace_back("subsampled.jls", encodeOurs(sub, small.data()));
    JInfo rgba = makeInfo(12, 9, 4, 1, 0);
    rgba.scans[0].colorXForm = 1;
    const auto px4 = makeImage(Pattern::Desktop, 12, 9, 4);
    seeds.emplace_back("bgra-xform1.jls", encodeOurs(rgba, px4.data()));
    std::vector<uint16_t> px16(12 * 9 * 3);
    for (size_t i = 0; i < px16.size(); ++i) {
        // The product passes 65535 from i = 68 on and wraps (68 * 977 = 66436 becomes 900),
        // spreading the samples over the 16-bit range.
        px16[i] = static_cast<uint16_t>(i * 977);
    }
    seeds.emplace_back("sixteen-bit.jls", encodeOurs(makeInfo(12, 9, 3, 2, 0, 65536), px16.data()));
    return seeds;
}

} // namespace JpegLsTest
