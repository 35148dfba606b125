// The decoder's table-driven prefix codes and coefficient groups against their bit-serial
// reference on the same bits: random, cut short, and built to end exactly at the end of the data.
#include "video/RERUZ/RERUZ_Base_Decoder.h"
#include "video/RERUZ/ReruzKernels.h"
#include "video/testing/BitString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using Testing::BitString;

namespace {

// The reader's protected operations, for one coder or the other.
class Reader : public RERUZ_Base_Decoder {
public:
    explicit Reader(const std::vector<uint8_t>& data) { start(data.data(), data.size()); }
    uint32_t code(bool serial, uint32_t k) { return serial ? decode_1_serial(k) : decode_1(k); }
    bool group(bool serial, uint32_t base, uint32_t count, const int32_t* table, int64_t* values, int64_t& magnitude)
    {
        return serial ? read_group_serial(base, count, table, values, magnitude)
                      : read_group(base, count, table, values, magnitude);
    }
    // The fast group in the 32-bit values the vector kernels take, widened for the comparison.
    bool group32(uint32_t base, uint32_t count, const int32_t* table, int64_t* values, int64_t& magnitude)
    {
        int32_t narrow[64] = {};
        const bool ok = read_group(base, count, table, narrow, magnitude);
        std::copy_n(narrow, 64, values);
        return ok;
    }
    uint32_t event(bool serial, uint32_t e, uint32_t& run)
    {
        return serial ? read_event_serial(e, run) : read_event(e, run);
    }
    uint32_t bits(uint32_t n) { return get_bits(n); }
    bool past() const { return overrun(); }
    bool bad() const { return failed(); }
};

// What one pass over the data saw: every value, where it failed, and the bits that followed.
struct Trace {
    std::vector<int64_t> values;
    bool failed = false;
    bool overrun = false;
    std::vector<uint32_t> rest;
    bool operator==(const Trace& o) const
    {
        return values == o.values && failed == o.failed && overrun == o.overrun && rest == o.rest;
    }
};

std::string describe(const Trace& t)
{
    std::string s = "values";
    for (int64_t v : t.values)
        s += " " + std::to_string(v);
    s += t.failed ? " failed" : "";
    s += t.overrun ? " overrun" : "";
    for (uint32_t r : t.rest)
        s += " rest " + std::to_string(r);
    return s;
}

// The reader's state once the codes are read: its flags, then the bits that follow, so a reader
// that stops in the wrong place shows.
template <typename R> Trace finished(R& reader, Trace t)
{
    t.failed = reader.bad();
    t.overrun = reader.past();
    for (int i = 0; i < 3; ++i)
        t.rest.push_back(reader.bits(13));
    return t;
}

// Reads codes of the given start widths in turn until one fails or the data is used up.
Trace readCodes(bool serial, const std::vector<uint8_t>& data, const std::vector<uint32_t>& widths)
{
    Reader reader(data);
    Trace t;
    for (uint32_t k : widths) {
        t.values.push_back(reader.code(serial, k));
        if (reader.bad() || reader.past())
            break;
    }
    return finished(reader, std::move(t));
}

std::vector<uint8_t> randomBytes(std::mt19937& random, size_t n, uint32_t onesBias)
{
    std::vector<uint8_t> data(n);
    // A bias towards 1 bits makes long codes and over-long ones common.
    for (uint8_t& b : data) {
        b = static_cast<uint8_t>(random());
        for (uint32_t i = 0; i < onesBias; ++i)
            b |= static_cast<uint8_t>(random());
    }
    return data;
}

struct CodeCase {
    const char* name;
    std::function<std::vector<uint8_t>(std::mt19937&)> data;
    uint32_t maxWidth;
};

const CodeCase kCodeCases[] = {
    {"random", [](std::mt19937& r) { return randomBytes(r, 1 + r() % 40, 0); }, 9},
    {"mostlyOnes", [](std::mt19937& r) { return randomBytes(r, 1 + r() % 40, 2); }, 9},
    {"wideStarts", [](std::mt19937& r) { return randomBytes(r, 1 + r() % 40, 1); }, 27},
    {"allOnes", [](std::mt19937& r) { return std::vector<uint8_t>(1 + r() % 12, 0xFF); }, 9},
    {"allZeros", [](std::mt19937& r) { return std::vector<uint8_t>(r() % 12, 0x00); }, 9},
};

class ReruzPrefixCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ReruzPrefixCode, TableReadsWhatTheSerialCoderReads)
{
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        const std::vector<uint8_t> data = GetParam().data(random);
        std::vector<uint32_t> widths(200);
        for (uint32_t& k : widths)
            k = random() % (GetParam().maxWidth + 1);
        const Trace serial = readCodes(true, data, widths), table = readCodes(false, data, widths);
        ASSERT_EQ(table, serial) << "round " << round << "\ntable:  " << describe(table)
                                 << "\nserial: " << describe(serial);
    }
}

// Events of 1..3 bits, each with the run behind it, between bare reads that move the bit position.
Trace readEvents(bool serial, const std::vector<uint8_t>& data, const std::vector<uint32_t>& events)
{
    Reader reader(data);
    Trace t;
    for (uint32_t e : events) {
        if (e == 0) {
            t.values.push_back(reader.bits(1));
        } else {
            uint32_t run = 0;
            t.values.push_back(reader.event(serial, e, run));
            t.values.push_back(run);
        }
        if (reader.bad() || reader.past())
            break;
    }
    return finished(reader, std::move(t));
}

TEST_P(ReruzPrefixCode, EventTableReadsWhatTheSerialReaderReads)
{
    std::mt19937 random(13);
    for (int round = 0; round < 3000; ++round) {
        const std::vector<uint8_t> data = GetParam().data(random);
        std::vector<uint32_t> events(200);
        for (uint32_t& e : events)
            e = random() % 4;
        const Trace serial = readEvents(true, data, events), table = readEvents(false, data, events);
        ASSERT_EQ(table, serial) << "round " << round << "\ntable:  " << describe(table)
                                 << "\nserial: " << describe(serial);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ReruzPrefixCode, ::testing::ValuesIn(kCodeCases),
                         [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// Valid codes packed end to end, the last one ending within the last byte of the data, then the
// same data one or two bytes short: each reader must end on the same value, in the same state.
TEST(ReruzPrefixCodeTest, CodesThatEndAtTheEndOfTheDataReadTheSameWay)
{
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        BitString s;
        std::vector<uint32_t> widths;
        size_t bits = 0;
        while (bits < size_t(16 + round % 200)) {
            const uint32_t k = random() % 8;
            const uint32_t v = random() % 3 == 0 ? random() % 4000 : random() % 40;
            BitString code;
            code.rerUz1(v, k);
            s.rerUz1(v, k);
            widths.push_back(k);
            bits += code.size();
        }
        const std::vector<uint8_t> data = s.bytes();
        const Trace whole = readCodes(false, data, widths);
        EXPECT_EQ(whole, readCodes(true, data, widths)) << "round " << round;
        for (size_t cut : {size_t(1), size_t(2)}) {
            if (data.size() < cut)
                continue;
            const std::vector<uint8_t> shorter(data.begin(), data.end() - static_cast<std::ptrdiff_t>(cut));
            const Trace serial = readCodes(true, shorter, widths), table = readCodes(false, shorter, widths);
            ASSERT_EQ(table, serial) << "round " << round << " cut " << cut << "\ntable:  " << describe(table)
                                     << "\nserial: " << describe(serial);
        }
    }
}

enum class GroupReader { Serial, Fast, Fast32 };

Trace readGroups(GroupReader kind, const std::vector<uint8_t>& data, const std::vector<std::array<uint32_t, 2>>& groups,
                 const int32_t* table)
{
    Reader reader(data);
    Trace t;
    for (const auto& [base, count] : groups) {
        int64_t values[64] = {};
        int64_t magnitude = 0;
        const bool ok = kind == GroupReader::Fast32
                            ? reader.group32(base, count, table, values, magnitude)
                            : reader.group(kind == GroupReader::Serial, base, count, table, values, magnitude);
        t.values.insert(t.values.end(), values, values + 64);
        t.values.push_back(magnitude);
        t.values.push_back(ok);
        if (!ok || reader.past())
            break;
    }
    return finished(reader, std::move(t));
}

struct GroupCase {
    const char* name;
    uint32_t onesBias;
    uint32_t zerosBias;
    uint32_t maxCount;
    // A step for every slot, or 0 for the steps of quality 90.
    int32_t step;
    // Data lengths are below this; long data takes groups far from its end as well as near it.
    uint32_t bytes;
};

// Zero-heavy data takes the runs of zeros; counts above 21 are outside the format; huge steps
// push short coefficients beyond their limit.
const GroupCase kGroupCases[] = {
    {"random", 0, 0, 21, 0, 48},          {"sparse", 0, 3, 21, 0, 48},
    {"dense", 2, 0, 21, 0, 48},           {"badCounts", 0, 1, 30, 0, 48},
    {"hugeSteps", 1, 0, 21, 1 << 30, 48}, {"longRandom", 0, 0, 21, 0, 400},
    {"longSparse", 0, 3, 21, 0, 400},     {"longDense", 2, 0, 21, 0, 400},
    {"longBadCounts", 0, 1, 30, 0, 400},  {"longHugeSteps", 1, 0, 21, 1 << 30, 400},
};

class ReruzCoefficientGroup : public ::testing::TestWithParam<GroupCase> {};

TEST_P(ReruzCoefficientGroup, FastGroupMatchesTheSerialGroup)
{
    const GroupCase& c = GetParam();
    Reader quality({});
    ASSERT_EQ(quality.set_compression_quality(90), 0u);
    int32_t steps[64];
    for (int i = 0; i < 64; ++i)
        steps[i] = c.step ? c.step : quality.quant_table(0)[i];
    const int32_t* table = steps;
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> data = randomBytes(random, random() % c.bytes, c.onesBias);
        for (uint8_t& b : data)
            for (uint32_t i = 0; i < c.zerosBias; ++i)
                b &= static_cast<uint8_t>(random());
        std::vector<std::array<uint32_t, 2>> groups(std::max<size_t>(12, c.bytes / 4));
        for (auto& g : groups)
            g = {static_cast<uint32_t>(22 * (random() % 3)), static_cast<uint32_t>(random() % (c.maxCount + 1))};
        const Trace serial = readGroups(GroupReader::Serial, data, groups, table);
        ASSERT_EQ(readGroups(GroupReader::Fast, data, groups, table), serial) << "round " << round;
        // 32-bit values read the same wherever every coefficient lies within the vector range.
        const bool narrow = std::all_of(serial.values.begin(), serial.values.end(), [](int64_t v) {
            return v <= ReruzKernels::kVectorCoefficientSum && v >= -ReruzKernels::kVectorCoefficientSum;
        });
        if (!serial.failed && narrow) {
            ASSERT_EQ(readGroups(GroupReader::Fast32, data, groups, table), serial) << "32-bit, round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ReruzCoefficientGroup, ::testing::ValuesIn(kGroupCases),
                         [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

} // namespace
