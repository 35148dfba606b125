// Speed of the block FEC sessions: an encoder protecting blocks of ten 1200-byte units with the six
// parity units a 3 % loss asks for, and a decoder restoring one lost unit per block from them; the
// parity arithmetic alone and its XOR kernels; and the cm256cc library encoding and decoding the
// same blocks (ten originals, six recovery blocks of 1200 bytes).
//
// The two codes are not equally strong: cm256cc's Cauchy Reed-Solomon code restores any six lost
// units of sixteen, our XOR code only some patterns of two or more. So beside the speeds the
// program prints what each code recovers (every pattern of 1-6 lost units of a block tried on the
// real recovery), each time against a memcpy of the same 12000 bytes read (the memory bandwidth
// the work cannot beat), and cm256cc also with as many recovery blocks as losses our code always
// survives (the Reed-Solomon code of equal guaranteed power).
#include "bench/Frames/PeerRatios.h"
#include "bench/common/HeapAllocationCounter.h"
#include "transport/src/blockfec/fecSession.h"
#include "transport/src/blockfec/fecXor.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/mempool/mempool.h"

#include <benchmark/benchmark.h>

#ifdef BENCH_HAVE_CM256CC
#include <cm256cc/cm256.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kUnitBytes = 1200;
constexpr unsigned kDataUnits = 10;
constexpr unsigned kParityUnits = 6;

// As the running transport has them: the FEC units come from the memory pools.
void startPools()
{
    static const bool started = [] {
        coreServicesEnsureInstalled();
        return noapiMempoolInitialize() == 0;
    }();
    (void)started;
}

void countAllocations(benchmark::State& state, const Bench::HeapAllocationCounter& counter)
{
    if (Bench::HeapAllocationCounter::available())
        state.counters["allocs/block"] =
            static_cast<double>(counter.allocations()) / static_cast<double>(state.iterations());
}

struct Wire {
    std::vector<fecUnit_t*> units;
    uint64_t delivered = 0;
};

Wire* wireOf(void* owner)
{
    return static_cast<Wire*>(owner);
}

void noTimer(void*, uint32_t) {}
void noDisarm(void*) {}
void noCount(void*, uint32_t, uint32_t) {}
void drop(void*, void*) {}

// Counts what leaves, as a sender hands each unit on without keeping it.
const fecSessionOps_t kCountingEncoder = {
    [](void* o, const fecUnit_t*, void*) { wireOf(o)->delivered++; }, nullptr, drop, noTimer, noDisarm, noCount};
const fecSessionOps_t kEncoder = {
    [](void* o, const fecUnit_t* u, void*) { wireOf(o)->units.push_back(fecUnitCopy(u)); },
    nullptr,
    drop,
    noTimer,
    noDisarm,
    noCount};
const fecSessionOps_t kDecoder = {
    nullptr, [](void* o, const fecUnit_t*, void*) { wireOf(o)->delivered++; }, drop, noTimer, noDisarm, noCount};

void setUpEncoder(fecEncoder_t* encoder)
{
    encoder->tlr = 4;
    encoder->percentNetworkLoss = 300;
    encoder->randomLoss = 300;
}

void encodeBlock(fecEncoder_t* encoder, const std::vector<uint8_t>& payload)
{
    for (int i = 0; i < 10; ++i)
        fecEncEncode(encoder, fecUnitNewData(0, 0, 0x0002, payload.data(), kUnitBytes), nullptr);
}

void BM_EncodeBlock(benchmark::State& state)
{
    startPools();
    Wire wire;
    fecEncoder_t* encoder = nullptr;
    fecEncNewSession(&encoder, &kCountingEncoder, &wire);
    setUpEncoder(encoder);
    std::vector<uint8_t> payload(kUnitBytes, 0x5A);
    encodeBlock(encoder, payload); // warms the pools
    Bench::HeapAllocationCounter allocations;
    for (auto _ : state) {
        encodeBlock(encoder, payload);
    }
    countAllocations(state, allocations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataUnits * kUnitBytes);
    state.counters["units/block"] =
        benchmark::Counter(static_cast<double>(wire.delivered) / static_cast<double>(state.iterations() + 1));
    fecEncDeleteSession(encoder);
}
BENCHMARK(BM_EncodeBlock);

std::vector<std::vector<uint8_t>> randomBlocks()
{
    std::vector<std::vector<uint8_t>> blocks(kDataUnits, std::vector<uint8_t>(kUnitBytes));
    uint32_t x = 12345;
    for (auto& b : blocks)
        for (auto& byte : b) {
            x = x * 1103515245u + 12345u;
            byte = static_cast<uint8_t>(x >> 24);
        }
    return blocks;
}

// What the XOR code restores: for each count of lost units (data or parity, of the sixteen sent),
// the share of the loss patterns after which every data unit is back with its bytes.
struct RecoveryPower {
    unsigned guaranteed = 0;                 // every pattern of up to this many losses recovers
    double recovered[kParityUnits + 1] = {}; // by lost units, 1..kParityUnits
};

bool recoversPattern(const fecCode_t& code, fecUnit_t* const* data, fecUnit_t* const* parity, uint32_t lost,
                     const std::vector<std::vector<uint8_t>>& blocks)
{
    fecUnit_t* haveData[kDataUnits];
    fecUnit_t* haveParity[kParityUnits];
    for (unsigned i = 0; i < kDataUnits; ++i)
        haveData[i] = lost & (1u << i) ? nullptr : data[i];
    for (unsigned j = 0; j < kParityUnits; ++j)
        haveParity[j] = lost & (1u << (kDataUnits + j)) ? nullptr : parity[j];
    fecBlockRecover(&code, 0, haveData, haveParity);
    bool all = true;
    for (unsigned i = 0; i < kDataUnits; ++i) {
        if (!(lost & (1u << i)))
            continue;
        all = all && haveData[i] != nullptr && haveData[i]->payloadSize >= kUnitBytes &&
              std::memcmp(haveData[i]->payload, blocks[i].data(), kUnitBytes) == 0;
        if (haveData[i] != nullptr)
            fecUnitFree(haveData[i]);
    }
    return all;
}

const RecoveryPower& xorRecoveryPower()
{
    static const RecoveryPower power = [] {
        startPools();
        RecoveryPower p;
        auto blocks = randomBlocks();
        fecUnit_t* data[kDataUnits];
        for (unsigned i = 0; i < kDataUnits; ++i)
            data[i] = fecUnitNewData(0, static_cast<uint8_t>(i), 0, blocks[i].data(), kUnitBytes);
        const fecCode_t code = {FEC_FAMILY_RANDOM, kDataUnits, kParityUnits};
        fecUnit_t* parity[kParityUnits] = {};
        fecBlockGenerateParity(&code, 0, data, parity);
        unsigned patterns[kParityUnits + 1] = {}, recovered[kParityUnits + 1] = {};
        for (uint32_t lost = 1; lost < (1u << (kDataUnits + kParityUnits)); ++lost) {
            const unsigned count = static_cast<unsigned>(__builtin_popcount(lost));
            if (count > kParityUnits)
                continue;
            ++patterns[count];
            recovered[count] += recoversPattern(code, data, parity, lost, blocks);
        }
        bool allSoFar = true;
        for (unsigned n = 1; n <= kParityUnits; ++n) {
            p.recovered[n] = static_cast<double>(recovered[n]) / patterns[n];
            allSoFar = allSoFar && recovered[n] == patterns[n];
            if (allSoFar)
                p.guaranteed = n;
        }
        for (fecUnit_t* u : data)
            fecUnitFree(u);
        for (fecUnit_t* u : parity)
            if (u != nullptr)
                fecUnitFree(u);
        return p;
    }();
    return power;
}

// The floor of any code over a block: reading its ten data units once, as a copy.
void BM_MemcpyBlock(benchmark::State& state)
{
    auto blocks = randomBlocks();
    std::vector<uint8_t> copy(kDataUnits * kUnitBytes);
    for (auto _ : state) {
        for (unsigned i = 0; i < kDataUnits; ++i)
            std::memcpy(copy.data() + i * kUnitBytes, blocks[i].data(), kUnitBytes);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataUnits * kUnitBytes);
}
BENCHMARK(BM_MemcpyBlock);

// The parity arithmetic of one block alone: six parity units from ten data units.
void BM_GenerateParity(benchmark::State& state)
{
    startPools();
    auto blocks = randomBlocks();
    fecUnit_t* data[kDataUnits];
    for (unsigned i = 0; i < kDataUnits; ++i)
        data[i] = fecUnitNewData(0, static_cast<uint8_t>(i), 0, blocks[i].data(), kUnitBytes);
    const fecCode_t code = {FEC_FAMILY_RANDOM, kDataUnits, kParityUnits};
    fecUnit_t* parity[kParityUnits];
    Bench::HeapAllocationCounter allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fecBlockGenerateParity(&code, 0, data, parity));
        for (fecUnit_t* p : parity)
            fecUnitFree(p);
    }
    countAllocations(state, allocations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataUnits * kUnitBytes);
    for (fecUnit_t* d : data)
        fecUnitFree(d);
}
BENCHMARK(BM_GenerateParity);

// One 1200-byte XOR per kernel: the wide kernels against the portable reference.
void BM_XorKernel(benchmark::State& state, const char* name)
{
    fecXorKernel_t kernel = fecXorKernel(name);
    if (kernel == nullptr) {
        state.SkipWithError("kernel not available on this processor");
        return;
    }
    auto blocks = randomBlocks();
    for (auto _ : state) {
        kernel(blocks[0].data(), blocks[1].data(), kUnitBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kUnitBytes);
}
BENCHMARK_CAPTURE(BM_XorKernel, scalar, "scalar");
BENCHMARK_CAPTURE(BM_XorKernel, sse2, "sse2");
BENCHMARK_CAPTURE(BM_XorKernel, avx2, "avx2");

#ifdef BENCH_HAVE_CM256CC
// The peer on the same block: ten 1200-byte originals, as many recovery blocks as the argument.
void BM_Cm256EncodeBlock(benchmark::State& state)
{
    CM256 cm256;
    if (!cm256.isInitialized()) {
        state.SkipWithError("cm256cc did not initialise");
        return;
    }
    const int recoveryCount = static_cast<int>(state.range(0));
    auto blocks = randomBlocks();
    CM256::cm256_block originals[kDataUnits];
    for (unsigned i = 0; i < kDataUnits; ++i) {
        originals[i].Block = blocks[i].data();
        originals[i].Index = static_cast<unsigned char>(i);
    }
    CM256::cm256_encoder_params params{static_cast<int>(kDataUnits), recoveryCount, static_cast<int>(kUnitBytes)};
    std::vector<uint8_t> recovery(static_cast<size_t>(recoveryCount) * kUnitBytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(cm256.cm256_encode(params, originals, recovery.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataUnits * kUnitBytes);
}

// The peer restoring one lost original (the fourth) from the first recovery block of six, as
// the decoder session does below; the blocks are put back in place before each decode.
void BM_Cm256DecodeOneLoss(benchmark::State& state)
{
    CM256 cm256;
    if (!cm256.isInitialized()) {
        state.SkipWithError("cm256cc did not initialise");
        return;
    }
    auto blocks = randomBlocks();
    CM256::cm256_block originals[kDataUnits];
    for (unsigned i = 0; i < kDataUnits; ++i) {
        originals[i].Block = blocks[i].data();
        originals[i].Index = static_cast<unsigned char>(i);
    }
    CM256::cm256_encoder_params params{static_cast<int>(kDataUnits), static_cast<int>(kParityUnits),
                                       static_cast<int>(kUnitBytes)};
    std::vector<uint8_t> recovery(kParityUnits * kUnitBytes);
    cm256.cm256_encode(params, originals, recovery.data());
    std::vector<uint8_t> received(kUnitBytes);
    CM256::cm256_block present[kDataUnits];
    for (auto _ : state) {
        state.PauseTiming();
        for (unsigned i = 0; i < kDataUnits; ++i)
            present[i] = originals[i];
        std::memcpy(received.data(), recovery.data(), kUnitBytes);
        present[3].Block = received.data();
        present[3].Index = CM256::cm256_get_recovery_block_index(params, 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(cm256.cm256_decode(params, present));
        benchmark::ClobberMemory();
    }
    if (std::memcmp(received.data(), blocks[3].data(), kUnitBytes) != 0)
        state.SkipWithError("cm256cc restored the wrong bytes");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataUnits * kUnitBytes);
}
BENCHMARK(BM_Cm256DecodeOneLoss);
#endif

void BM_DecodeBlockWithOneLoss(benchmark::State& state)
{
    startPools();
    Wire sent;
    fecEncoder_t* encoder = nullptr;
    fecEncNewSession(&encoder, &kEncoder, &sent);
    setUpEncoder(encoder);
    std::vector<uint8_t> payload(kUnitBytes, 0xA5);
    Wire received;
    fecDecoder_t* decoder = nullptr;
    fecDecNewSession(&decoder, &kDecoder, &received);
    for (auto _ : state) {
        state.PauseTiming();
        encodeBlock(encoder, payload);
        std::vector<fecUnit_t*> block = sent.units;
        sent.units.clear();
        state.ResumeTiming();
        for (size_t i = 0; i < block.size(); ++i) {
            if (i == 3)
                fecUnitFree(block[i]); // lost on the way
            else
                fecDecDecode(decoder, block[i], nullptr);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 10 * kUnitBytes);
    state.counters["delivered/block"] =
        benchmark::Counter(static_cast<double>(received.delivered) / static_cast<double>(state.iterations()));
    fecDecDeleteSession(decoder);
    fecEncDeleteSession(encoder);
}
BENCHMARK(BM_DecodeBlockWithOneLoss);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const RecoveryPower& power = xorRecoveryPower();
#ifdef BENCH_HAVE_CM256CC
    const unsigned equalPower = std::max(1u, power.guaranteed);
    benchmark::RegisterBenchmark("BM_Cm256EncodeBlock", BM_Cm256EncodeBlock)->Arg(kParityUnits);
    if (equalPower != kParityUnits)
        benchmark::RegisterBenchmark("BM_Cm256EncodeBlock", BM_Cm256EncodeBlock)->Arg(equalPower);
#endif
    PeerRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nXOR kernel in use: %s\n", fecXorKernelName());

    std::printf("\nWhat each code recovers: share of the patterns of n lost units (data or parity, of %u sent) after "
                "which every data unit is back\n",
                kDataUnits + kParityUnits);
    std::printf("  %-34s", "n lost");
    for (unsigned n = 1; n <= kParityUnits; ++n)
        std::printf(" %7u", n);
    std::printf("\n  %-34s", "ours, XOR code 10+6");
    for (unsigned n = 1; n <= kParityUnits; ++n)
        std::printf(" %6.1f%%", 100 * power.recovered[n]);
    std::printf("\n  %-34s", "cm256cc, Reed-Solomon 10+6");
    for (unsigned n = 1; n <= kParityUnits; ++n)
        std::printf(" %6.1f%%", 100.0);
    std::printf("\n  ours always recovers up to %u lost unit(s); cm256cc up to %u\n", power.guaranteed, kParityUnits);

    std::printf("\nTime per block / memcpy of the same %u bytes read (1.00 = memory speed; lower is better):\n",
                kDataUnits * kUnitBytes);
    const double* copy = reporter.seconds("BM_MemcpyBlock");
    std::vector<std::pair<std::string, std::string>> rows = {
        {"BM_EncodeBlock", "ours, encoder session, 10+6 (XOR)"},
        {"BM_GenerateParity", "ours, parity arithmetic, 10+6 (XOR)"},
        {"BM_DecodeBlockWithOneLoss", "ours, decoder session, one loss"},
#ifdef BENCH_HAVE_CM256CC
        {"BM_Cm256EncodeBlock/" + std::to_string(kParityUnits), "cm256cc encode, 10+6 (any 6 lost)"},
        {"BM_Cm256EncodeBlock/" + std::to_string(equalPower),
         "cm256cc encode, 10+" + std::to_string(equalPower) + " (any " + std::to_string(equalPower) + " lost)"},
        {"BM_Cm256DecodeOneLoss", "cm256cc decode, one loss"},
#endif
    };
    for (const auto& [name, label] : rows) {
        const double* t = reporter.seconds(name);
        if (t != nullptr && copy != nullptr && *copy > 0)
            std::printf("  %-44s %6.2f\n", label.c_str(), *t / *copy);
    }
#ifdef BENCH_HAVE_CM256CC
    std::printf("\nThe XOR code is the weaker code, so the ratios below are speed alone, not speed at equal "
                "protection.\n");
    reporter.print("cm256cc 10+6 encode time / our time, same blocks (1.00 = as fast):",
                   {{"BM_EncodeBlock", "BM_Cm256EncodeBlock/" + std::to_string(kParityUnits)},
                    {"BM_GenerateParity", "BM_Cm256EncodeBlock/" + std::to_string(kParityUnits)}});
    reporter.print(("At equal guaranteed recovery (any " + std::to_string(equalPower) + " lost): cm256cc 10+" +
                    std::to_string(equalPower) + " encode time / our 10+6 time:")
                       .c_str(),
                   {{"BM_EncodeBlock", "BM_Cm256EncodeBlock/" + std::to_string(equalPower)},
                    {"BM_GenerateParity", "BM_Cm256EncodeBlock/" + std::to_string(equalPower)}});
    reporter.print("cm256cc decode time / our decoder session's, one loss:",
                   {{"BM_DecodeBlockWithOneLoss", "BM_Cm256DecodeOneLoss"}});
#endif
    reporter.print("scalar XOR time / kernel time:",
                   {{"BM_XorKernel/sse2", "BM_XorKernel/scalar"}, {"BM_XorKernel/avx2", "BM_XorKernel/scalar"}});
    benchmark::Shutdown();
    return 0;
}
