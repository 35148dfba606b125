// Writes the JPEG-LS decoder fuzzer's generated seeds into the folder given: the tests' sample
// streams and streams of the rarer header and coding options, made by our encoder and CharLS.
#include "video/jpegls/tests/JpegLsTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const auto& seed : JpegLsTest::fuzzerSeeds()) {
        std::ofstream out(folder / seed.first, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.second.data()), static_cast<std::streamsize>(seed.second.size()));
        if (!out) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], (folder / seed.first).c_str());
            return 1;
        }
    }
    return 0;
}
