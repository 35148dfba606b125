/*
 * Checks the block erasure codec end to end: the equation tables, parity generation, recovery of
 * lost units, the choice of redundancy, block number ordering and the operations on single units.
 * The recovery tests walk through the codes from everyCode, build one CodedBlock for each, and
 * feed loss masks to checkPattern, which compares the decoder with the independent model in
 * expectedRecovered. That model reads the same equation table as the codec, so the table itself is
 * pinned separately against literal rows. The redundancy tests also use literal tables, with loss
 * and target given in hundredths of a percent.
 */
#include "transport/src/blockfec/fecBlock.h"
#include "transport/src/blockfec/fecCodes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

struct CodeCase {
    unsigned family;
    unsigned k;
    unsigned m;
};

std::string caseName(const CodeCase& c)
{
    return std::string(c.family == FEC_FAMILY_RANDOM ? "random" : "bursty") + " k " + std::to_string(c.k) + " m " +
           std::to_string(c.m);
}

// Only m up to k is listed, because a code with more parity than data is rejected by validation.
// With k running to 10 this gives 1 + 2 + ... + 10 = 55 codes per family.
std::vector<CodeCase> everyCode()
{
    std::vector<CodeCase> cases;
    for (unsigned family = 0; family < FEC_FAMILIES; ++family)
        for (unsigned k = 1; k <= FEC_MAX_K; ++k)
            for (unsigned m = 1; m <= k; ++m)
                cases.push_back({family, k, m});
    return cases;
}

// Narrows to the byte fields without checking anything, so the tests can also build invalid codes
// such as k 12. Values above 255 would wrap.
fecCode_t codeOf(const CodeCase& c)
{
    fecCode_t code;
    code.family = static_cast<uint8_t>(c.family);
    code.k = static_cast<uint8_t>(c.k);
    code.m = static_cast<uint8_t>(c.m);
    return code;
}

// Which data units can come back, by the rule the decoder follows: a parity that misses exactly one
// data unit gives it back, repeated until nothing changes. Bitmasks: bit i = data index i.
unsigned expectedRecovered(const fecCode_t& code, unsigned lostData, unsigned lostParity)
{
    unsigned missing = lostData;
    bool progress = true;
    // A unit restored late in one pass can unlock a parity that was already tried, hence the
    // repeat. With equations 1100 and 1011 and data 0 and 1 lost, parity 0 misses two units and is
    // skipped, parity 1 gives back 0, and the second pass lets parity 0 give back 1. The loop ends
    // because each further pass needs at least one bit cleared from missing.
    while (progress && missing != 0) {
        progress = false;
        for (unsigned j = 0; j < code.m; ++j) {
            if (lostParity & (1u << j))
                continue;
            // The equation sits in the upper 16 bits with index 0 at 0x8000, while the masks here
            // keep index 0 at bit 0, so the order has to be mirrored. For k 4, 0xB000 (1011)
            // becomes covered 0b1101.
            unsigned equation = fecGenGetEquation(&code, j) >> 16;
            unsigned covered = 0;
            for (unsigned i = 0; i < code.k; ++i)
                if (equation & (0x8000u >> i))
                    covered |= 1u << i;
            unsigned lostHere = covered & missing;
            // Clearing the lowest set bit leaves zero only when exactly one bit was set: 0b0100 &
            // 0b0011 is 0, but 0b0110 & 0b0101 is 0b0100, meaning two units are missing and this
            // parity can't help yet.
            if (lostHere != 0 && (lostHere & (lostHere - 1)) == 0) {
                missing &= ~lostHere;
                progress = true;
            }
        }
    }
    return lostData & ~missing;
}

// One block of every code, with its parity made; the checks run over all codes in one test each so
// that the tables stay one process apiece.
class CodedBlock {
public:
    explicit CodedBlock(const CodeCase& c)
    {
        code = codeOf(c);
        // The seed depends on the code alone and differs between codes, so a failing case sees the
        // same bytes on every run.
        std::mt19937 random(c.k * 100 + c.m * 10 + c.family);
        for (unsigned i = 0; i < code.k; ++i) {
            // Lengths differ (one is empty) so that the restored length, not the parity's, is
            // what comes back; 8-byte runs and a byte tail both go through the XOR.
            uint32_t length = (i * 13 + 5) % 40;
            std::vector<uint8_t> bytes(length);
            for (auto& b : bytes)
                b = static_cast<uint8_t>(random());
            // Odd units carry the top bit as well, so index 3 is stored as 0x83. checkPattern
            // compares the whole byte, which means recovery must bring back this bit and not just
            // the position.
            uint8_t index = static_cast<uint8_t>(i | (i % 2 ? 0x80 : 0));
            data.push_back(fecUnitNewData(77, index, static_cast<uint16_t>(random()), bytes.data(), length));
        }
        parity.assign(code.m, nullptr);
        // The result is only stored here, since a fatal gtest assertion can't be used in a
        // constructor. forEveryCode compares it with m before any check runs.
        made = fecBlockGenerateParity(&code, 77, data.data(), parity.data());
    }
    // The destructor frees the raw unit pointers, so a copy would free them a second time.
    CodedBlock(const CodedBlock&) = delete;
    CodedBlock& operator=(const CodedBlock&) = delete;
    ~CodedBlock()
    {
        for (auto* u : data)
            fecUnitFree(u);
        for (auto* u : parity)
            fecUnitFree(u);
    }

    // Loses the units in the masks, runs the decoder and checks what came back against the rule
    // and, byte for byte, against the originals.
    void checkPattern(unsigned lostData, unsigned lostParity)
    {
        // These arrays borrow the block's own units, and a null slot stands for a loss. The same
        // block serves many patterns, so the decoder must leave the surviving units unchanged or
        // later patterns would run on altered data.
        std::vector<fecUnit_t*> received(code.k, nullptr);
        std::vector<fecUnit_t*> parityReceived(code.m, nullptr);
        for (unsigned i = 0; i < code.k; ++i)
            if (!(lostData & (1u << i)))
                received[i] = data[i];
        for (unsigned j = 0; j < code.m; ++j)
            if (!(lostParity & (1u << j)))
                parityReceived[j] = parity[j];
        unsigned expected = expectedRecovered(code, lostData, lostParity);
        int restored = fecBlockRecover(&code, 77, received.data(), parityReceived.data());
        ASSERT_EQ(__builtin_popcount(expected), restored) << "data lost " << lostData << " parity lost " << lostParity;
        for (unsigned i = 0; i < code.k; ++i) {
            if (!(lostData & (1u << i)))
                continue;
            bool back = received[i] != nullptr;
            // Comparing slot by slot catches a decoder that restores the right number of units but
            // the wrong ones, which the count above would let through.
            ASSERT_EQ(static_cast<bool>(expected & (1u << i)), back) << "index " << i;
            if (!back)
                continue;
            const fecUnit_t* got = received[i];
            EXPECT_EQ(FEC_KIND_DATA, got->kind);
            EXPECT_EQ(77u, got->block);
            EXPECT_EQ(data[i]->length, got->length);
            EXPECT_EQ(data[i]->indexByte, got->indexByte);
            EXPECT_EQ(data[i]->baseWord, got->baseWord);
            ASSERT_EQ(data[i]->payloadSize, got->payloadSize);
            EXPECT_EQ(std::vector<uint8_t>(data[i]->payload, data[i]->payload + data[i]->payloadSize),
                      std::vector<uint8_t>(got->payload, got->payload + got->payloadSize));
            // Only slots that were lost reach this point, so this frees a unit the decoder made.
            // Freeing a surviving slot would destroy the block's original.
            fecUnitFree(received[i]);
        }
    }

    fecCode_t code{};
    int made = 0;
    // Owned by the block and kept as the reference for comparison; position i holds data index i.
    std::vector<fecUnit_t*> data;
    std::vector<fecUnit_t*> parity;
};

// Runs check on a fresh block of every code of both families.
template <typename Check> void forEveryCode(Check check)
{
    for (const CodeCase& c : everyCode()) {
        SCOPED_TRACE(caseName(c));
        CodedBlock block(c);
        ASSERT_EQ(static_cast<int>(c.m), block.made);
        check(block);
        // A fatal assertion inside check only leaves the function it is in, so the loop has to
        // look for it here to stop before the next code.
        if (testing::Test::HasFatalFailure())
            return;
    }
}

TEST(FecBlockCodes, EquationsStayInsideTheBlockAndCoverEveryIndex)
{
    forEveryCode([](CodedBlock& b) {
        const fecCode_t& code = b.code;
        unsigned covered = 0;
        for (unsigned j = 0; j < code.m; ++j) {
            uint32_t equation = fecGenGetEquation(&code, j);
            EXPECT_EQ(0u, equation & 0xFFFFu);
            EXPECT_NE(0u, equation) << "equation " << j;
            // The indices of the block fill the upper k bits of the 16-bit mask. For k 10 the
            // lower 6 bits, 0x3F, must be clear.
            EXPECT_EQ(0u, (equation >> 16) & ((1u << (16 - code.k)) - 1)) << "equation " << j << " names an index >= k";
            covered |= equation >> 16;
        }
        // The union must be exactly the k index bits, 0xFFC0 for k 10. An index in no equation
        // could never be restored.
        EXPECT_EQ(0xFFFFu & ~((1u << (16 - code.k)) - 1), covered);
        EXPECT_EQ(0u, fecGenGetEquation(&code, code.m));
    });
}

TEST(FecBlockCodes, EverySingleDataLossComesBackWithAllParity)
{
    forEveryCode([](CodedBlock& b) {
        for (unsigned i = 0; i < b.code.k; ++i) {
            // checkPattern alone only shows that decoder and model agree, and they could agree on
            // restoring nothing. This line demands that the code itself can bring back any single
            // loss.
            ASSERT_EQ(1u << i, expectedRecovered(b.code, 1u << i, 0));
            b.checkPattern(1u << i, 0);
        }
    });
}

TEST(FecBlockCodes, EveryDataLossPatternWithAllParityRestoresWhatTheRuleAllows)
{
    forEveryCode([](CodedBlock& b) {
        // Starts at 1 because mask 0 loses nothing. For k 10 this runs 1023 patterns on one block.
        for (unsigned lost = 1; lost < (1u << b.code.k); ++lost)
            b.checkPattern(lost, 0);
    });
}

TEST(FecBlockCodes, EveryPatternOfUpToThreeLostUnitsRestoresWhatTheRuleAllows)
{
    forEveryCode([](CodedBlock& b) {
        unsigned n = b.code.k + b.code.m;
        for (unsigned lost = 1; lost < (1u << n); ++lost) {
            if (__builtin_popcount(lost) > 3)
                continue;
            // The low k bits of the mask are data and the rest parity. For k 4, m 2, the mask
            // 0b010011 loses data 0 and 1 plus parity 0; with equations 1100 and 1011, parity 1
            // then restores data 0, while data 1 stays lost.
            b.checkPattern(lost & ((1u << b.code.k) - 1), lost >> b.code.k);
        }
    });
}

TEST(FecCodeTable, EquationsAsWritten)
{
    // The leftmost character is data index 0, and each string has k characters. "1011" becomes
    // 0x8000 + 0x2000 + 0x1000 = 0xB000, expected as 0xB0000000 in the returned word.
    struct Row {
        unsigned family, k, m;
        std::vector<const char*> equations;
    } rows[] = {
        {0, 5, 5, {"11000", "00110", "00011", "10100", "01001"}},
        {0,
         10,
         10,
         {"0100110000", "0101000100", "1010000001", "0000010011", "0000001110", "1000011000", "0010100100",
          "0100001001", "1001100000", "0011000010"}},
        {0, 4, 2, {"1100", "1011"}},
        {1, 7, 3, {"1100100", "0111010", "1001001"}},
        {1,
         10,
         10,
         {"1000000000", "1100000000", "0110000000", "0011000000", "0001100000", "0000110000", "0000011000",
          "0000001100", "0000000110", "0000000011"}},
    };
    for (const Row& row : rows) {
        fecCode_t code = codeOf({row.family, row.k, row.m});
        for (unsigned j = 0; j < row.m; ++j) {
            unsigned expected = 0;
            for (unsigned i = 0; i < row.k; ++i)
                if (row.equations[j][i] == '1')
                    expected |= 0x8000u >> i;
            EXPECT_EQ(expected << 16, fecGenGetEquation(&code, j))
                << row.family << " " << row.k << "," << row.m << " j " << j;
        }
    }
}

TEST(FecCodeTable, ValidationAndSlots)
{
    // The expected slots fit k(k-1)/2 + m-1: 45 + 9 = 54 for 10,10 and 6 + 2 = 8 for 4,3. The
    // family is not part of the slot, as family 1 starts again at 0.
    fecCode_t code = codeOf({0, 10, 10});
    EXPECT_EQ(FEC_OK, fecGenCodeValidate(&code));
    EXPECT_EQ(54, fecGenCodeIdentify(&code));
    code = codeOf({1, 1, 1});
    EXPECT_EQ(0, fecGenCodeIdentify(&code));
    code = codeOf({0, 4, 3});
    EXPECT_EQ(8, fecGenCodeIdentify(&code));
    // The codes here are initialised by position, so they rely on fecCode_t declaring family, k
    // and m in that order. Each bad code must be refused by all three functions, with an equation
    // of 0 rather than a read outside the table.
    struct {
        const char* name;
        fecCode_t code;
    } bad[] = {{"k 11", {0, 11, 1}}, {"m 11", {0, 10, 11}}, {"m above k", {0, 3, 4}},
               {"m 0", {0, 3, 0}},   {"k 0", {0, 0, 0}},    {"family 2", {2, 3, 1}}};
    for (const auto& b : bad) {
        EXPECT_EQ(FEC_BAD_CODE, fecGenCodeValidate(&b.code)) << b.name;
        EXPECT_EQ(-1, fecGenCodeIdentify(&b.code)) << b.name;
        EXPECT_EQ(0u, fecGenGetEquation(&b.code, 0)) << b.name;
    }
    EXPECT_EQ(FEC_BAD_CODE, fecGenCodeValidate(nullptr));
}

TEST(FecRedundancy, LossLevelsAndTargetIndices)
{
    // The rows sit on the edges of the steps. Levels cover 50 units each up to 1000 (level 20),
    // then 100 each up to 2500 (level 35); beyond that there is no level and the result is -1.
    struct {
        uint32_t loss;
        int level;
    } levels[] = {{0, 0},     {1, 1},     {50, 1},    {51, 2},    {300, 6},  {1000, 20},
                  {1001, 21}, {1100, 21}, {1101, 22}, {2500, 35}, {2501, -1}};
    for (const auto& l : levels)
        EXPECT_EQ(l.level, fecLossLevel(l.loss)) << "loss " << l.loss;
    struct {
        uint32_t tlr;
        int index;
    } indices[] = {{0, 0}, {4, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {39, 2}, {40, 3}, {400, 3}};
    for (const auto& t : indices)
        EXPECT_EQ(t.index, fecTargetLossIndex(t.tlr)) << "tlr " << t.tlr;
}

TEST(FecRedundancy, TenUnitEntries)
{
    const uint8_t N = FEC_NO_REDUNDANCY_REACHES;
    // Rows are levels 1 to 35 and columns are target indices 0 to 3, hence the level - 1 below. N
    // marks entries where even full redundancy misses the target.
    const uint8_t table[35][4] = {
        {1, 1, 1, 1},   {3, 2, 1, 1},  {4, 2, 2, 1},   {4, 3, 2, 1},   {5, 4, 3, 2},  {5, 4, 4, 2},   {6, 5, 4, 3},
        {6, 5, 4, 3},   {6, 5, 4, 4},  {6, 5, 5, 4},   {7, 6, 5, 4},   {8, 6, 5, 4},  {8, 6, 5, 4},   {8, 6, 6, 5},
        {8, 7, 6, 5},   {9, 7, 6, 5},  {10, 8, 6, 5},  {10, 8, 6, 6},  {10, 8, 7, 6}, {10, 8, 7, 6},  {10, 9, 8, 6},
        {10, 10, 8, 7}, {N, 10, 9, 8}, {N, 10, 10, 8}, {N, 10, 10, 8}, {N, N, 10, 9}, {N, N, 10, 10}, {N, N, 10, 10},
        {N, N, N, 10},  {N, N, N, 10}, {N, N, N, N},   {N, N, N, N},   {N, N, N, N},  {N, N, N, N},   {N, N, N, N},
    };
    for (int level = 1; level <= 35; ++level)
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(table[level - 1][t], fecRedundancyEntry(level, 10, t)) << "level " << level << " index " << t;
    // A level, block size or target index just past its range gives the same answer as an
    // unreachable target.
    EXPECT_EQ(N, fecRedundancyEntry(36, 10, 0));
    EXPECT_EQ(N, fecRedundancyEntry(1, 11, 0));
    EXPECT_EQ(N, fecRedundancyEntry(1, 10, 4));
    // Smaller blocks never get less redundancy per unit than a full one.
    for (int level = 1; level <= 35; ++level)
        for (unsigned k = 1; k < 10; ++k)
            for (int t = 0; t < 4; ++t) {
                uint8_t ten = fecRedundancyEntry(level, 10, t);
                uint8_t e = fecRedundancyEntry(level, k, t);
                // Cross-multiplying compares e / k with ten / 10 without rounding. At level 6,
                // index 0, ten is 5, so k 3 needs e * 10 >= 15, that is at least 2.
                if (ten == N)
                    EXPECT_EQ(N, e);
                else
                    EXPECT_GE(e * 10u, ten * k) << level << " " << k << " " << t;
            }
}

TEST(FecRedundancy, OptimizerChoices)
{
    // An ordinary result is the table entry plus one. Loss 300 is level 6, entry 5, so m is 6;
    // loss 1150 with tlr 10 is level 22, entry 10, and the 11 is capped at k.
    struct {
        const char* name;
        uint32_t loss, tlr;
        unsigned k;
        int result;
        unsigned m;
    } cases[] = {
        {"3 % loss, tlr 4, ten units: entry 5 plus one", 300, 4, 10, FEC_OK, 6},
        {"loss at the target needs none", 4, 4, 10, FEC_OK, 0},
        {"loss below the target needs none", 2, 4, 10, FEC_OK, 0},
        {"target above 0.4 % protects fully", 100, 41, 5, FEC_OK, 5},
        {"loss above 25 % protects fully", 2501, 4, 7, FEC_OK, 7},
        {"no entry reaches the target", 1250, 4, 10, FEC_OK, 10},
        {"entry plus one capped at k", 1150, 10, 10, FEC_OK, 10},
        {"light loss", 40, 4, 10, FEC_OK, 2},
        {"k 0 is an error", 300, 4, 0, FEC_ERROR, 0},
        {"k 11 is an error", 300, 4, 11, FEC_ERROR, 0},
    };
    for (const auto& c : cases) {
        // 99 is no valid result, so the comparison shows that m gets written in every case,
        // including 0 on an error.
        unsigned m = 99;
        EXPECT_EQ(c.result, fecEncOptimize(c.loss, c.tlr, c.k, &m)) << c.name;
        EXPECT_EQ(c.m, m) << c.name;
    }
}

TEST(FecBlockNumbers, OrderModulo24Bits)
{
    // The order follows the difference modulo 2^24. 0 after 0xFFFFFF differs by 1 and is newer; a
    // difference of 0x800000 still counts as newer, and 0x800001 is already older.
    struct {
        uint32_t block, current;
        fecBlockOrder_t order;
    } cases[] = {{5, 5, FEC_BLOCK_CURRENT},      {6, 5, FEC_BLOCK_NEWER},        {4, 5, FEC_BLOCK_PREVIOUS},
                 {3, 5, FEC_BLOCK_OLDER},        {0, 0xFFFFFF, FEC_BLOCK_NEWER}, {0xFFFFFF, 0, FEC_BLOCK_PREVIOUS},
                 {0x800005, 5, FEC_BLOCK_NEWER}, {0x800006, 5, FEC_BLOCK_OLDER}, {0xFFFFFE, 0, FEC_BLOCK_OLDER}};
    for (const auto& c : cases)
        EXPECT_EQ(c.order, fecBlockCompare(c.block, c.current)) << c.block << " vs " << c.current;
}

TEST(FecUnits, XorRefusalsSizesAndCorruptParity)
{
    uint8_t bytes[20] = {1, 2, 3};
    fecUnit_t* shortUnit = fecUnitNewData(1, 0, 0, bytes, 3);
    fecUnit_t* longUnit = fecUnitNewData(1, 1, 0, bytes, 20);
    ASSERT_NE(nullptr, shortUnit);
    ASSERT_NE(nullptr, longUnit);
    // The first argument receives the result and must be at least as long as the second, so only
    // the long unit can take in the short one. Lengths are XORed like the payload, giving 20 ^ 3 =
    // 23 while 20 bytes are still carried.
    EXPECT_EQ(FEC_BAD_FLAGS, fecUnitXor(shortUnit, longUnit));
    EXPECT_EQ(FEC_OK, fecUnitXor(longUnit, shortUnit));
    EXPECT_EQ(0, longUnit->payload[0]);
    EXPECT_EQ(20u ^ 3u, longUnit->length);
    fecUnit_t* parityA = fecUnitCopy(longUnit);
    fecUnit_t* parityB = fecUnitCopy(longUnit);
    parityA->kind = parityB->kind = FEC_KIND_PARITY;
    EXPECT_EQ(FEC_BAD_FLAGS, fecUnitXor(parityA, parityB));

    EXPECT_EQ(FEC_DATA_HEADER_BYTES + 3, fecUnitGetSize(shortUnit, 1));
    // The size follows the 20 bytes carried, not the length field, which holds 23 after the XOR.
    EXPECT_EQ(FEC_PARITY_HEADER_BYTES + 20, fecUnitGetSize(parityA, 1));
    // The size given includes the header when the last argument is 1. Growing the payload from 3
    // to 10 bytes must zero the new tail and update both payloadSize and length.
    EXPECT_EQ(FEC_OK, fecUnitSetSize(shortUnit, FEC_DATA_HEADER_BYTES + 10, 1));
    EXPECT_EQ(10u, shortUnit->payloadSize);
    EXPECT_EQ(10u, shortUnit->length);
    EXPECT_EQ(0, shortUnit->payload[9]);
    // A refused size must leave the unit as it was, so the payload is still 10 bytes afterwards.
    EXPECT_EQ(FEC_ERROR, fecUnitSetSize(shortUnit, FEC_MAX_UNIT_SIZE, 0));
    EXPECT_EQ(FEC_ERROR, fecUnitSetSize(shortUnit, 3, 1));
    EXPECT_EQ(10u, shortUnit->payloadSize);
    EXPECT_EQ(nullptr, fecUnitNewData(1, 0, 0, bytes, FEC_MAX_UNIT_SIZE));

    // A parity whose length field claims more than it carries restores nothing.
    fecCode_t code = codeOf({0, 2, 1});
    fecUnit_t* data[2] = {fecUnitNewData(9, 0, 0, bytes, 4), fecUnitNewData(9, 1, 0, bytes, 6)};
    fecUnit_t* parity[1] = {nullptr};
    ASSERT_EQ(1, fecBlockGenerateParity(&code, 9, data, parity));
    // The parity's length is 4 ^ 6 = 2 and becomes 0x4002. XORed with the surviving length 4 it
    // yields 0x4006, far more than the 6 bytes the parity carries, so the decoder must refuse it.
    parity[0]->length ^= 0x4000;
    fecUnitFree(data[1]);
    // Clearing the slot marks the unit as lost for the decoder and keeps the freed pointer from
    // being used.
    data[1] = nullptr;
    EXPECT_EQ(0, fecBlockRecover(&code, 9, data, parity));
    EXPECT_EQ(nullptr, data[1]);
    fecCode_t invalid = codeOf({0, 12, 1});
    // The two functions report a bad code differently: recovery returns plain -1, generation the
    // negated error code.
    EXPECT_EQ(-1, fecBlockRecover(&invalid, 9, data, parity));
    EXPECT_EQ(-FEC_BAD_CODE, fecBlockGenerateParity(&invalid, 9, data, parity));

    fecUnitFree(data[0]);
    fecUnitFree(parity[0]);
    fecUnitFree(shortUnit);
    fecUnitFree(longUnit);
    fecUnitFree(parityA);
    fecUnitFree(parityB);
}

} // namespace
