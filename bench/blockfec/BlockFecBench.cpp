// Speed of the block FEC sessions: an encoder protecting blocks of ten 1200-byte units with the six
// parity units a 3 % loss asks for, and a decoder restoring one lost unit per block from them; the
// parity arithmetic alone and its XOR kernels; and the cm256cc library encoding the same blocks
// (ten originals, six recovery blocks of 1200 bytes), with the ratios after the table.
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

#include <cstdint>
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
// The peer on the same block: ten 1200-byte originals, six recovery blocks.
void BM_Cm256EncodeBlock(benchmark::State& state)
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
    for (auto _ : state) {
        benchmark::DoNotOptimize(cm256.cm256_encode(params, originals, recovery.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataUnits * kUnitBytes);
}
BENCHMARK(BM_Cm256EncodeBlock);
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
    PeerRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nXOR kernel in use: %s\n", fecXorKernelName());
    reporter.print("cm256cc encode time / our time, same blocks (1.00 = as fast):",
                   {{"BM_EncodeBlock", "BM_Cm256EncodeBlock"}, {"BM_GenerateParity", "BM_Cm256EncodeBlock"}});
    reporter.print("scalar XOR time / kernel time:",
                   {{"BM_XorKernel/sse2", "BM_XorKernel/scalar"}, {"BM_XorKernel/avx2", "BM_XorKernel/scalar"}});
    benchmark::Shutdown();
    return 0;
}
