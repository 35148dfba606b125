// Speed of the block FEC sessions: an encoder protecting blocks of ten 1200-byte units with the six
// parity units a 3 % loss asks for, and a decoder restoring one lost unit per block from them.
#include "transport/src/blockfec/fecSession.h"
#include "transport/src/core/coreServices.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kUnitBytes = 1200;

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
    coreServicesEnsureInstalled();
    Wire wire;
    fecEncoder_t* encoder = nullptr;
    fecEncNewSession(&encoder, &kEncoder, &wire);
    setUpEncoder(encoder);
    std::vector<uint8_t> payload(kUnitBytes, 0x5A);
    for (auto _ : state) {
        encodeBlock(encoder, payload);
        for (fecUnit_t* u : wire.units)
            fecUnitFree(u);
        wire.units.clear();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 10 * kUnitBytes);
    fecEncDeleteSession(encoder);
}
BENCHMARK(BM_EncodeBlock);

void BM_DecodeBlockWithOneLoss(benchmark::State& state)
{
    coreServicesEnsureInstalled();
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
