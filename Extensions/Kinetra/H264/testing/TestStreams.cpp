/*
 * Encodes FFmpeg's synthetic test picture into H.264 files by shell command and takes the results
 * apart for the tests. stream() finds a recipe, lets run() execute the encoder, reads the file
 * back and keeps the result for the rest of the process. traceHeaders() and ffmpegBgra() run
 * ffmpeg again on the file at the stream's path, so they depend on the temporary folder still
 * being there. accessUnits() and beforeFirstPicture() work on bytes in memory alone.
 */
#include "TestStreams.h"

#include <sys/wait.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace H264Testing {

namespace {

struct Recipe {
    const char* name;
    unsigned width;
    unsigned height;
    int frames;
    const char* options;
};

// The rows all carry aud=1, because accessUnits() cuts at the delimiters it writes. In "baseline",
// keyint=3 over 6 frames puts IDR pictures at 0 and 3, which tests rely on. "oversize" has 7696 *
// 4320 = 33246720 pixels, 69120 more than 7680 * 4320.
const Recipe kRecipes[] = {
    {"baseline", 176, 144, 6,
     "-preset ultrafast -profile:v baseline -x264-params keyint=3:min-keyint=3:scenecut=0:aud=1"},
    {"main", 320, 240, 6, "-preset veryfast -profile:v main -x264-params bframes=2:b-adapt=0:aud=1"},
    {"high", 1920, 1080, 3, "-preset veryfast -profile:v high -x264-params cqm=jvt:aud=1"},
    {"wide", 1366, 768, 3, "-preset ultrafast -profile:v main -x264-params aud=1"},
    {"slices", 640, 360, 3, "-preset veryfast -profile:v high -x264-params slices=4:aud=1"},
    {"bench", 1920, 1080, 24, "-preset veryfast -profile:v high -x264-params keyint=24:aud=1"},
    {"oversize", 7696, 4320, 1, "-preset ultrafast -profile:v high -x264-params aud=1"},
    {"tiny", 16, 16, 1, "-preset ultrafast -profile:v baseline -x264-params aud=1"},
    {"medium", 240, 160, 1, "-preset ultrafast -profile:v baseline -x264-params aud=1"},
    // The SPS's crop (in pixels here; the filter writes it in crop units) leaves 16x16 of 176x144.
    {"cropped", 176, 144, 1,
     "-preset ultrafast -profile:v baseline -x264-params aud=1 -bsf:v h264_metadata=crop_right=160:crop_bottom=128"},
    // 8K as x264 writes it by default, and with its slow and veryslow presets.
    {"default8k", 7680, 4320, 1, "-x264-params aud=1"},
    {"slow8k", 7680, 4320, 1, "-preset slow -x264-params aud=1"},
    {"veryslow8k", 7680, 4320, 1, "-preset veryslow -x264-params aud=1"},
    // 8K of two pictures in x264's fastest form: Constrained Baseline, one reference, picture order type 2.
    {"ultrafast8k", 7680, 4320, 2, "-preset ultrafast -x264-params aud=1"},
};

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The process's folder of streams, removed when the process ends.
class Folder {
public:
    Folder()
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/telvane-h264-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("cannot make a temporary folder");
        m_path = pattern;
    }
    ~Folder()
    {
        // The overload taking an error code reports a failed removal there instead of throwing,
        // and an exception leaving a destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

const std::string& folder()
{
    // Made on first use, so a process that asks for no stream creates no folder. Static
    // destruction at normal exit removes it.
    static const Folder made;
    return made.path();
}

} // namespace

std::string run(const std::string& command)
{
    // Standard error is merged in because ffmpeg logs there, including the lines traceHeaders()
    // parses. The smart pointer closes the pipe if appending to the output throws.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    std::array<char, 4096> chunk;
    std::size_t count;
    while ((count = fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0)
        output.append(chunk.data(), count);
    // release() gives up ownership first, so the pipe is closed once and its status can be read.
    // This is the wait status, not the bare exit code: a command that exits with 1 is reported as
    // 256.
    const int status = pclose(pipe.release());
    if (status != 0)
        throw std::runtime_error("command failed (" + std::to_string(status) + "): " + command + "\n" + output);
    return output;
}

const TestStream& stream(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, TestStream> made;
    // Held while ffmpeg runs, so two threads asking for the same stream get one encode. The
    // references returned stay valid after the lock is gone, since a std::map does not move its
    // elements when others are added.
    std::lock_guard<std::mutex> lock(mutex);
    auto found = made.find(name);
    if (found != made.end())
        return found->second;
    for (const Recipe& recipe : kRecipes) {
        if (name != recipe.name)
            continue;
        TestStream result;
        result.name = name;
        result.path = folder() + "/" + name + ".h264";
        result.width = recipe.width;
        result.height = recipe.height;
        std::ostringstream command;
        command << "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" << recipe.width << "x"
                << recipe.height << ":rate=25 -frames:v " << recipe.frames << " -c:v libx264 " << recipe.options
                << " -pix_fmt yuv420p " << result.path;
        // A failure throws before anything is stored in the map, so a later call for the same name
        // tries again.
        run(command.str());
        result.bytes = readFile(result.path);
        return made.emplace(name, std::move(result)).first->second;
    }
    throw std::runtime_error("no test stream named " + name);
}

std::vector<TracedUnit> traceHeaders(const TestStream& stream)
{
    const std::string output =
        run("ffmpeg -nostdin -hide_banner -i " + stream.path + " -c copy -bsf:v trace_headers -f null -");
    std::vector<TracedUnit> units;
    // The filter first prints the headers of the extradata, then a "Packet:" line ahead of those
    // of each packet. Everything before the first such line is skipped, or the parameter sets
    // would appear once too often.
    bool inPackets = false;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto tag = line.find("[trace_headers @ ");
        if (tag == std::string::npos)
            continue;
        const std::string text = line.substr(line.find("] ", tag) + 2);
        if (text.rfind("Packet:", 0) == 0) {
            inPackets = true;
            continue;
        }
        if (!inPackets)
            continue;
        // A capital letter starts a header's title, while an element's line starts with its bit
        // position, so the first character tells them apart.
        if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
            units.push_back(TracedUnit{text, {}});
            continue;
        }
        // "<bit position> <name> <bits> = <value>"
        std::istringstream parts(text);
        std::string position, field, bits, equals;
        std::int64_t value = 0;
        // Reading "32 seq_parameter_set_id 1 = 0" gives the field seq_parameter_set_id the value
        // 0. Lines of another form are passed over, and an element that repeats within a header
        // overwrites its earlier value.
        if (units.empty() || !(parts >> position >> field >> bits >> equals >> value) || equals != "=")
            continue;
        units.back().fields[field] = value;
    }
    return units;
}

std::vector<std::uint8_t> ffmpegBgra(const TestStream& stream, const std::string& scalerFlags)
{
    // The flags are part of the file name, so a bicubic and a bilinear decode of one stream do not
    // overwrite each other.
    const std::string path = stream.path + "." + scalerFlags + ".bgra";
    run("ffmpeg -nostdin -hide_banner -loglevel error -y -i " + stream.path + " -sws_flags " + scalerFlags +
        " -f rawvideo -pix_fmt bgra " + path);
    return readFile(path);
}

std::vector<std::vector<std::uint8_t>> accessUnits(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i + 3 < bytes.size(); ++i) {
        // The mask leaves the NAL unit type, and 9 is the access unit delimiter. With 00 00 00 01
        // 09 at offset 100 the match is at 101, and the cut moves back to 100 so that the extra
        // zero stays with its own start code.
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && (bytes[i + 3] & 0x1F) == 9)
            starts.push_back(i > 0 && bytes[i - 1] == 0 ? i - 1 : i);
    }
    std::vector<std::vector<std::uint8_t>> units;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        // A unit ends where the next begins, and the last takes the rest of the stream. Bytes
        // ahead of the first delimiter belong to no unit, and a stream without delimiters gives an
        // empty list.
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : bytes.size();
        units.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                           bytes.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return units;
}

std::vector<std::uint8_t> beforeFirstPicture(const std::vector<std::uint8_t>& unit)
{
    for (std::size_t i = 0; i + 3 < unit.size(); ++i) {
        const int type = unit[i + 3] & 0x1F;
        // Types 1 and 5 are the slices of non-IDR and IDR pictures; delimiters, parameter sets and
        // SEI have other types and are passed over.
        if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1 && (type == 1 || type == 5)) {
            // A four-byte start code's leading zero belongs to the slice.
            const std::size_t end = i > 0 && unit[i - 1] == 0 ? i - 1 : i;
            return std::vector<std::uint8_t>(unit.begin(), unit.begin() + static_cast<std::ptrdiff_t>(end));
        }
    }
    return unit;
}

} // namespace H264Testing
