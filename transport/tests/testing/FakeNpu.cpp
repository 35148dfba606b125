/*
 * Backs a provider table with heap-allocated packet records, each holding one byte vector, a
 * holder count and layer flags. Every layer sees the same bytes, so adding or removing a layer
 * changes only its flag. Callers reach the functions through the table; they return 0 when the
 * request was carried out and 1 or null when it was refused. The live count is atomic, but the
 * records have no lock.
 */
#include "transport/tests/testing/FakeNpu.h"

#include <atomic>
#include <cstring>
#include <vector>

struct bufferNpu {
    std::vector<uint8_t> bytes;
    uint64_t users = 1;
    bool layers[7] = {};
};

namespace VessaTesting {
namespace {

std::atomic<long> g_live{0};

// The lowest-numbered layer set counts as the top: with 4 and 6 set the result is 4. 0 means none,
// as layer 0 can never be set.
uint32_t topLayerOf(const bufferNpu* b)
{
    for (uint32_t layer = 1; layer < 7; ++layer) {
        if (b->layers[layer]) {
            return layer;
        }
    }
    return 0;
}

// A topLayer of 0 or above 6 still succeeds, but payload calls are refused until insertLayer marks
// a layer.
int create(uint32_t topLayer, bufferNpu_t** buffer)
{
    *buffer = new bufferNpu;
    if (topLayer > 0 && topLayer < 7) {
        (*buffer)->layers[topLayer] = true;
    }
    ++g_live;
    return 0;
}

// Copies the packet's bytes, so the descriptor's memory need not outlive the call.
int attach(const void* descriptor, bufferNpu_t** buffer, uint32_t* topLayer)
{
    const auto* packet = static_cast<const FakeNativePacket*>(descriptor);
    create(6, buffer);
    const auto* bytes = static_cast<const uint8_t*>(packet->data);
    (*buffer)->bytes.assign(bytes, bytes + packet->length);
    *topLayer = 6;
    return 0;
}

int hold(bufferNpu_t* b, uint64_t* users)
{
    *users = ++b->users;
    return 0;
}

int release(bufferNpu_t* b, uint64_t* users)
{
    if (b->users == 0) {
        return 1;
    }
    *users = --b->users;
    if (b->users == 0) {
        delete b;
        --g_live;
    }
    return 0;
}

// The record's copy takes the holder count along, so it is reset: copying a buffer with three
// holders gives one with a single holder.
int copy(bufferNpu_t* b, bufferNpu_t** out)
{
    *out = new bufferNpu(*b);
    (*out)->users = 1;
    ++g_live;
    return 0;
}

int insertLayer(bufferNpu_t* b, uint32_t layer, uint64_t, uint32_t* topLayer)
{
    if (layer == 0 || layer > 6 || b->layers[layer]) {
        return 1;
    }
    b->layers[layer] = true;
    *topLayer = topLayerOf(b);
    return 0;
}

int removeLayer(bufferNpu_t* b, uint32_t layer, int, uint32_t* topLayer)
{
    if (layer == 0 || layer > 6 || !b->layers[layer]) {
        return 1;
    }
    b->layers[layer] = false;
    *topLayer = topLayerOf(b);
    return 0;
}

uint8_t* header(bufferNpu_t* b, uint32_t layer, uint64_t* protocol, uint64_t* headerLength, uint64_t* payloadLength)
{
    if (layer > 6 || !b->layers[layer]) {
        return nullptr;
    }
    *protocol = 8;
    *headerLength = 0;
    *payloadLength = b->bytes.size();
    return b->bytes.data();
}

int headerBytes(bufferNpu_t*, uint32_t, uint64_t, uint64_t)
{
    return 0;
}

uint8_t* payload(bufferNpu_t* b, uint32_t layer, uint64_t* protocol, uint64_t* length)
{
    if (layer > 6 || !b->layers[layer]) {
        return nullptr;
    }
    *protocol = 8;
    *length = b->bytes.size();
    return b->bytes.data();
}

// The new bytes are zero, and a position equal to the size appends. Inserting 3 bytes at 4 into 10
// moves old byte 4 to 7. Pointers from header or payload may dangle afterwards.
int insertPayload(bufferNpu_t* b, uint32_t layer, uint64_t position, uint64_t count)
{
    if (layer > 6 || !b->layers[layer] || position > b->bytes.size()) {
        return 1;
    }
    b->bytes.insert(b->bytes.begin() + static_cast<long>(position), count, 0);
    return 0;
}

int removePayload(bufferNpu_t* b, uint32_t layer, uint64_t position, uint64_t count)
{
    if (layer > 6 || !b->layers[layer] || position + count > b->bytes.size()) {
        return 1;
    }
    b->bytes.erase(b->bytes.begin() + static_cast<long>(position),
                   b->bytes.begin() + static_cast<long>(position + count));
    return 0;
}

uint64_t mtu(uint32_t layer)
{
    return layer == 6 ? 1460 : 0;
}

void dump(int32_t, bufferNpu_t*) {}

uint64_t users(bufferNpu_t* b)
{
    return b->users;
}

uint64_t length(bufferNpu_t* b)
{
    return b->bytes.size();
}

int linear(bufferNpu_t*)
{
    return 1;
}

npu_api_t g_provider = {
    0,           6,           create,  attach,        hold,          release, copy, insertLayer, removeLayer, header,
    headerBytes, headerBytes, payload, insertPayload, removePayload, mtu,     dump, users,       length,      linear};

} // namespace

npu_api_t* fakeNpuProvider()
{
    return &g_provider;
}

long fakeNpuLiveBuffers()
{
    return g_live.load();
}

} // namespace VessaTesting
