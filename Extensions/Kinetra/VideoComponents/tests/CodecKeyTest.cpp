#include "Extensions/Kinetra/VideoComponents/CityHash.h"
#include "Extensions/Kinetra/VideoComponents/CodecInformation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Inputs of every length class of the hash (0, 1-3, 4-8, 9-16, 17-32, 33-64, above 64 with one
// and several loop rounds), printable and binary.
std::string binaryBytes(std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += static_cast<char>(i * 37 + 11);
    return bytes;
}

std::string alphabetBytes(std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += static_cast<char>('A' + i % 26);
    return bytes;
}

struct HashCase {
    const char* name;
    std::string bytes;
    std::uint64_t expected;
};

// The values std::hash<std::string> gives with clang++ -stdlib=libc++ (LLVM 14, x86-64), the
// string hash of the platform the peers run on.
const HashCase kHashCases[] = {
    {"empty", "", 0x9ae16a3b2f90404fULL},
    {"one", "a", 0x2420662cd003acfaULL},
    {"two", binaryBytes(2), 0xb0fc551ca99c7e3bULL},
    {"three", binaryBytes(3), 0xa2c53c985be56a2fULL},
    {"H264", "H264", 0x1385c72bc5ead696ULL},
    {"Move", "Move", 0x68f83ede5e69492fULL},
    {"five", binaryBytes(5), 0xd24ced5a6d113591ULL},
    {"Tavix2", "Tavix2", 0x11677dce1d93bb3aULL},
    {"Tavix3", "Tavix3", 0xe9a1cd02d540f6aeULL},
    {"JPEGLS1", "JPEGLS1", 0x507b2b45b064ca9fULL},
    {"RAW", "RAW", 0xeefd12e2842997e0ULL},
    {"eight", "abcdefgh", 0x87c69099911bab7eULL},
    {"nine", "abcdefghi", 0x66c7fa4eb3fab8d1ULL},
    {"twelve", binaryBytes(12), 0xd83c0c300ed1c939ULL},
    {"sixteen", "0123456789abcdef", 0x099d21e99dac3317ULL},
    {"seventeen", "0123456789abcdefg", 0x0affc467e579303aULL},
    {"twentyFour", binaryBytes(24), 0x2cb938ac4656d500ULL},
    {"thirtyTwo", "this name is thirty-two bytes!!!", 0xa46ef454fd346ba3ULL},
    {"thirtyThree", "this name is thirty-three bytes!!", 0x6fed32ef72da2c2cULL},
    {"forty", binaryBytes(40), 0xecaffd4a02befc2dULL},
    {"fortyEight", binaryBytes(48), 0xf97b5767304849f2ULL},
    {"fiftySix", binaryBytes(56), 0x23099c96bc273948ULL},
    {"sixtyThree", "a codec name that is exactly sixty-four bytes long for the test", 0xe57db2327ba1bf44ULL},
    {"sixtyFour", "a codec name that is exactly sixty-four bytes long for the test!", 0xe1a2b7f201ec7352ULL},
    {"sixtyFive", std::string(65, 'x'), 0xfdf0f1abca453515ULL},
    {"hundred", binaryBytes(100), 0x4dc654eb06ddae0bULL},
    {"hundredTwentySeven", binaryBytes(127), 0xecd6ea5dfa196e8cULL},
    {"hundredTwentyEight", alphabetBytes(128), 0xdc19ff0052e5b71aULL},
    {"hundredTwentyNine", binaryBytes(129), 0x6bb7bad48ee8ebe7ULL},
    {"hundredFortyNine",
     "a very long codec name that goes well beyond one hundred and twenty-eight bytes so that the main loop of "
     "the hash runs more than once over its blocks",
     0xdb7a2a97a9c512f7ULL},
    {"twoHundred", binaryBytes(200), 0xc859bc06968237c1ULL},
};

class CityHashTest : public ::testing::TestWithParam<HashCase> {};

TEST_P(CityHashTest, EqualsThePeersStringHash)
{
    EXPECT_EQ(Kinetra::cityHash64(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lengths, CityHashTest, ::testing::ValuesIn(kHashCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* name;
    CodecInformation codec;
    std::uint64_t expected;
};

// The keys the sending side files its codecs under, computed with the same oracle.
const KeyCase kKeyCases[] = {
    {"H264", {"H264", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_420, false}, 0x8ca9001a2358b6abULL},
    {"H264Any", {"H264", 0, ComponentBits::Any, ChromaSampling::Any, false}, 0x8ca9001a23a76f39ULL},
    {"H264Lossless", {"H264", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_420, true}, 0x8ca9001a2358b6acULL},
    {"h264", {"h264", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_420, false}, 0xf868ee2f51d25d44ULL},
    {"Tavix2", {"Tavix2", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444, false}, 0x9c54bf6fd8b58e00ULL},
    {"Tavix3", {"Tavix3", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444, false}, 0x0a2e5677e58df7baULL},
    {"JPEGLS1", {"JPEGLS1", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444, true}, 0xf7e0521dcd3866f5ULL},
    {"RAW", {"RAW", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444, true}, 0xc555206b70779579ULL},
    {"Move", {"Move", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444, false}, 0x40d5cd052387f95eULL},
    {"emptyName", {"", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444, false}, 0xd5d0f5488681d350ULL},
};

class CodecKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CodecKeyTest, EqualsThePeersKey)
{
    EXPECT_EQ(codecKey(GetParam().codec), GetParam().expected);
}

TEST_P(CodecKeyTest, IgnoresExtra)
{
    CodecInformation other = GetParam().codec;
    other.extra = 0x1234567890ULL;
    EXPECT_EQ(codecKey(other), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodecKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodecKey, EveryKeyedFieldChangesTheKey)
{
    const CodecInformation base{"H264", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_420, false};
    CodecInformation lossless = base;
    lossless.lossless = true;
    CodecInformation deeper = base;
    deeper.bits = ComponentBits::Bits_10;
    CodecInformation sampled = base;
    sampled.chroma = ChromaSampling::Chroma_444;
    for (const CodecInformation& changed : {lossless, deeper, sampled})
        EXPECT_NE(codecKey(changed), codecKey(base)) << changed.name;
}

} // namespace
