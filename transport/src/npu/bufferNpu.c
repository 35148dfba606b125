/*
 * Keeps a packet in one contiguous, reference-counted block and describes it as numbered protocol
 * layers, each with an offset from the packet start and a header length. Buffers are made from
 * application data or a frame, and parsePacket then walks from the outermost layer inwards to fill
 * the layer table. Edits move the bytes, shift the offsets of the inner layers and then refresh
 * headers from the edited layer outwards, in that order, because the refresh reads the new
 * lengths. The user count is atomic, but the bytes and the layer table have no lock here. The
 * functions reach callers mainly through the provider record filled at the end.
 */
#include "transport/src/npu/bufferNpu.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"
#include "transport/src/mempool/mempool.h"

#include <errno.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <string.h>

#define NLOG(level, ...) logApiPrintf(0, level, __VA_ARGS__)
#define NPU_DEFAULT_CAPACITY 2048u
// The largest capacity appPacketParseAndAttach picks from its fixed classes is exactly this, so
// those buffers are recycled and its larger ones are not.
#define NPU_POOLED_CAPACITY_MAX 65536u
#define NPU_SAMPLE_FRAME_BYTES 121u

// One slot of the layer table. A number of 0 marks the slot as unset; otherwise it equals the
// slot's index. inner is the next layer inside, or 0 for none, and offset counts from the packet
// start, not from the start of the block.
typedef struct npuLayer {
    uint32_t number;
    uint64_t protocol;
    uint64_t inner;
    uint64_t offset;
    uint64_t headerLength;
} npuLayer_t;

// The packet occupies length bytes from data + base, and base + length must stay within capacity.
// top is the outermost set layer, the one with the lowest number, or 0 when no layer is set.
struct bufferNpu {
    uint8_t* data;
    uint64_t capacity;
    atomic_ullong users;
    uint64_t base;
    uint64_t length;
    npuLayer_t layers[NPU_LAYERS];
    uint32_t top;
    /* The block came from the memory pools and goes back there. */
    uint8_t pooled;
};

// Returns 0 to end the walk. On 1, a nextLayer left at 0 also ends it, and a nextProto left at 0
// asks the handler's inspect function to settle what follows.
typedef int (*npuParse_t)(bufferNpu_t* b, npuLayer_t* l, uint32_t number, uint32_t* nextLayer, uint64_t* nextProto);
// Called after an edit to check a header and, for some protocols, to rewrite its length fields. 0
// means the header could not be brought in line.
typedef int (*npuChanged_t)(bufferNpu_t* b, npuLayer_t* l);
typedef int (*npuInspect_t)(bufferNpu_t* b, npuLayer_t* l, uint32_t* nextLayer, uint64_t* nextProto);

// NULL entries have meanings: without changed, a layer is skipped when headers are refreshed;
// without parse, the walk stops with a log line; without inspect, an unknown inner protocol is
// recorded as a bare layer.
typedef struct npuHandler {
    uint8_t supported;
    npuChanged_t changed;
    npuParse_t parse;
    npuInspect_t inspect;
} npuHandler_t;

// Runs from the layer's first header byte to the packet end, inner layers included. An offset at
// or past the end gives 0 instead of wrapping.
static uint64_t layerLength(const bufferNpu_t* b, const npuLayer_t* l)
{
    return b->length > l->offset ? b->length - l->offset : 0;
}

static uint8_t* layerBytes(bufferNpu_t* b, const npuLayer_t* l)
{
    return b->data + b->base + l->offset;
}

static uint16_t readBe16(const uint8_t* p)
{
    return (uint16_t)((p[0] << 8) | p[1]);
}

static bool checkMinimum(const char* name, const char* kind, uint64_t length, uint64_t minimum)
{
    if (length < minimum) {
        NLOG(3, "%s: %s layer length %u is less than the minimum of %u!\n", name, kind, (unsigned)length,
             (unsigned)minimum);
        return false;
    }
    return true;
}

// An EtherType with no mapping still counts as a good header: 1 is returned with nextLayer at 0,
// and the walk ends there with the Ethernet layer recorded.
static int ethParse(bufferNpu_t* b, npuLayer_t* l, uint32_t number, uint32_t* nextLayer, uint64_t* nextProto)
{
    (void)number;
    uint64_t length = layerLength(b, l);
    if (!checkMinimum("eth_parse_header", "eth", length, 14)) {
        return 0;
    }
    const uint8_t* p = layerBytes(b, l);
    uint16_t type = readBe16(p + 12);
    l->headerLength = 14;
    // A VLAN tag puts four bytes in front of the real EtherType, so it is read at 16 instead of 12
    // and the header grows from 14 to 18 bytes. One tag is unwrapped; a second 0x8100 would match
    // no known type.
    if (type == 0x8100) {
        if (length < 18) {
            NLOG(3, "eth_parse_header: eth layer length %u is less than the VLAN minimum of of %u!\n", (unsigned)length,
                 18u);
            return 0;
        }
        type = readBe16(p + 16);
        l->headerLength = 18;
    }
    if (type == 0x86DD || type == 0x0800 || type == 0x0806) {
        *nextLayer = 2;
        *nextProto = type == 0x86DD ? NPU_PROTO_IPV6 : type == 0x0800 ? NPU_PROTO_IPV4 : NPU_PROTO_ARP;
    }
    return 1;
}

static int ipv4Parse(bufferNpu_t* b, npuLayer_t* l, uint32_t number, uint32_t* nextLayer, uint64_t* nextProto)
{
    (void)number;
    uint64_t length = layerLength(b, l);
    if (!checkMinimum("ipv4_parse_header", "ip", length, 20)) {
        return 0;
    }
    const uint8_t* p = layerBytes(b, l);
    // The low nibble counts 32-bit words: 0x45 gives 5, a header of 20 bytes.
    uint64_t header = 4u * (p[0] & 0x0F);
    if (header > length) {
        NLOG(3, "ipv4_parse_header: ip header length %u is inconsistent with this layer length of %u!\n",
             (unsigned)header, (unsigned)length);
        return 0;
    }
    uint64_t total = readBe16(p + 2);
    // A total smaller than the bytes present is accepted, as happens with padded Ethernet frames,
    // and b->length is left as it is.
    if (total > length) {
        NLOG(3, "ipv4_parse_header: total ip length %u is inconsistent with this layer length of %u!\n",
             (unsigned)total, (unsigned)length);
        return 0;
    }
    l->headerLength = header;
    uint8_t protocol = p[9];
    // IP protocol numbers 47, 17 and 6 are GRE, UDP and TCP. For others the IPv4 layer stays the
    // innermost one.
    if (protocol == 47 || protocol == 17 || protocol == 6) {
        *nextLayer = 3;
        *nextProto = protocol == 47 ? NPU_PROTO_GRE : protocol == 17 ? NPU_PROTO_UDP : NPU_PROTO_TCP;
    }
    return 1;
}

static int tcpParse(bufferNpu_t* b, npuLayer_t* l, uint32_t number, uint32_t* nextLayer, uint64_t* nextProto)
{
    (void)number;
    (void)nextProto;
    uint64_t length = layerLength(b, l);
    if (!checkMinimum("tcp_parse_header", "tcp", length, 20)) {
        return 0;
    }
    // The high nibble of byte 12 is the header size in 32-bit words: 0x50 gives 5, so 20 bytes,
    // and 0x80 gives 8, so 32 bytes with options.
    uint64_t header = 4u * (layerBytes(b, l)[12] >> 4);
    if (header > length) {
        NLOG(3, "tcp_parse_header: tcp header length %u is inconsistent with this layer length of %u!\n",
             (unsigned)header, (unsigned)length);
        return 0;
    }
    l->headerLength = header;
    *nextLayer = 4;
    return 1;
}

// Names a next layer but no protocol, as the TCP and GRE parsers do, so parsePacket turns to
// inspectL4Payload, which replaces both values.
static int udpParse(bufferNpu_t* b, npuLayer_t* l, uint32_t number, uint32_t* nextLayer, uint64_t* nextProto)
{
    (void)number;
    (void)nextProto;
    if (!checkMinimum("udp_parse_header", "udp", layerLength(b, l), 8)) {
        return 0;
    }
    l->headerLength = 8;
    *nextLayer = 4;
    return 1;
}

static int greParse(bufferNpu_t* b, npuLayer_t* l, uint32_t number, uint32_t* nextLayer, uint64_t* nextProto)
{
    (void)number;
    (void)nextProto;
    uint64_t length = layerLength(b, l);
    if (!checkMinimum("gre_parse_header", "gre", length, 12)) {
        return 0;
    }
    const uint8_t* p = layerBytes(b, l);
    // 16 bytes need both the sequence bit in byte 0 and the acknowledgement bit in byte 1; each
    // other combination is taken as 12. The minimum check above covers 12, so the longer form is
    // compared with the length again.
    uint64_t header = ((p[0] & 0x10) && (p[1] & 0x80)) ? 16 : 12;
    if (header > length) {
        NLOG(3, "gre_parse_header: gre header length %u is inconsistent with this layer length of %u!\n",
             (unsigned)header, (unsigned)length);
        return 0;
    }
    l->headerLength = header;
    *nextLayer = 6;
    return 1;
}

// Payload has no header to read. Returning 0 ends the walk quietly, where a NULL parse entry would
// log a message for each packet.
static int appParse(bufferNpu_t* b, npuLayer_t* l, uint32_t number, uint32_t* nextLayer, uint64_t* nextProto)
{
    (void)b;
    (void)l;
    (void)number;
    (void)nextLayer;
    (void)nextProto;
    return 0;
}

// Adds a payload layer only if bytes follow the header, so a bare TCP acknowledgement gets none.
// It relies on the parser having set headerLength first.
static int inspectL4Payload(bufferNpu_t* b, npuLayer_t* l, uint32_t* nextLayer, uint64_t* nextProto)
{
    if (layerLength(b, l) > l->headerLength) {
        *nextLayer = NPU_LAYER_PAYLOAD;
        *nextProto = NPU_PROTO_APP;
        return 1;
    }
    return 0;
}

static bool changedMinimum(const char* name, const char* kind, bufferNpu_t* b, npuLayer_t* l, uint64_t minimum)
{
    return checkMinimum(name, kind, layerLength(b, l), minimum);
}

static int ethChanged(bufferNpu_t* b, npuLayer_t* l)
{
    return changedMinimum("eth_changed", "eth", b, l, 14);
}

static int udpChanged(bufferNpu_t* b, npuLayer_t* l)
{
    return changedMinimum("udp_changed", "udp", b, l, 8);
}

static int greChanged(bufferNpu_t* b, npuLayer_t* l)
{
    return changedMinimum("gre_changed", "gre", b, l, 12);
}

// Rewrites the header size and the total length after an edit. With a 24-byte header and 300 bytes
// from the layer start, the low nibble becomes 6 and the length bytes become 0x01 and 0x2C; the
// version nibble is kept.
static int ipv4Changed(bufferNpu_t* b, npuLayer_t* l)
{
    uint64_t length = layerLength(b, l);
    if (!changedMinimum("ipv4_changed", "ip", b, l, 20)) {
        return 0;
    }
    // The header field counts 4-byte words, so a size such as 22 cannot be expressed and is
    // refused before anything is written.
    if (l->headerLength % 4 != 0) {
        NLOG(3, "ipv4_changed: ip header length %u should be a multiple of 4!\n", (unsigned)l->headerLength);
        return 0;
    }
    uint8_t* p = layerBytes(b, l);
    p[0] = (uint8_t)((p[0] & 0xF0) | ((l->headerLength / 4) & 0x0F));
    p[2] = (uint8_t)(length >> 8);
    p[3] = (uint8_t)length;
    return 1;
}

// Writes the header size into the high nibble of byte 12 and keeps the low one: 24 bytes turn 0x50
// into 0x60. TCP carries no total length, so nothing else depends on the payload.
static int tcpChanged(bufferNpu_t* b, npuLayer_t* l)
{
    if (!changedMinimum("tcp_changed", "tcp", b, l, 20)) {
        return 0;
    }
    if (l->headerLength % 4 != 0) {
        NLOG(3, "tcp_changed: tcp header length %u should be a multiple of 4!\n", (unsigned)l->headerLength);
        return 0;
    }
    uint8_t* p = layerBytes(b, l);
    p[12] = (uint8_t)((p[12] & 0x0F) | (((l->headerLength / 4) & 0x0F) << 4));
    return 1;
}

// Indexed directly by protocol number, so the position of a row is its meaning: inserting or
// reordering rows would attach handlers to the wrong protocols. Rows that start with 0 mark
// protocols without support.
static const npuHandler_t s_handlers[] = {
    {0, NULL, NULL, NULL},
    {1, ethChanged, ethParse, NULL},
    {0, NULL, NULL, NULL},
    {1, ipv4Changed, ipv4Parse, NULL},
    {0, NULL, NULL, NULL},
    {1, tcpChanged, tcpParse, inspectL4Payload},
    {1, udpChanged, udpParse, inspectL4Payload},
    {1, greChanged, greParse, inspectL4Payload},
    {1, NULL, appParse, NULL},
};

// A number past the table gets row 0, which is unsupported, so callers test the supported flag and
// need no NULL check.
static const npuHandler_t* handlerFor(uint64_t protocol)
{
    return protocol < sizeof(s_handlers) / sizeof(s_handlers[0]) ? &s_handlers[protocol] : &s_handlers[0];
}

// The common gate for operations on an existing layer: a NULL buffer, layer 0, a number past the
// table and an unset slot all give NULL.
static npuLayer_t* setLayer(bufferNpu_t* b, uint32_t layer)
{
    if (b == NULL || layer == 0 || layer >= NPU_LAYERS || b->layers[layer].number == 0) {
        return NULL;
    }
    return &b->layers[layer];
}

/* A buffer and its bytes are one block, recycled through the memory pools once they run: a
 * datagram's buffer then costs a list pop, not two allocations. Bytes from keepFrom on are cleared,
 * so a recycled buffer shows nothing of the packet it held before; the caller writes the ones in
 * front of it. */
/* A buffer whose bytes are all zero except [keepFrom, keepTo), which the caller fills at once:
 * clearing what is overwritten next would only cost a pass over the packet. */
static bufferNpu_t* allocateBufferKeeping(uint64_t capacity, uint64_t keepFrom, uint64_t keepTo)
{
    size_t total = sizeof(bufferNpu_t) + (size_t)capacity;
    // Pools keep their blocks until shut-down, so only the sizes every packet uses are recycled;
    // a rare huge message goes back to the system when it is done.
    int pooled = capacity <= NPU_POOLED_CAPACITY_MAX;
    bufferNpu_t* b = pooled ? noapiMempoolGet(MEMPOOL_BY_SIZE, total, 0) : NULL;
    if (b == NULL) {
        // The fallback block comes from the system allocator, so the flag must be dropped or
        // releaseBuffer would hand it to the pools.
        pooled = 0;
        b = boostrapped_osif.core_malloc(total);
        if (b == NULL) {
            return NULL;
        }
    }
    // Clears the structure alone; a recycled block would otherwise bring along the layers and
    // counters of its last packet.
    memset(b, 0, sizeof(*b));
    // The bytes start right behind the structure in the same block, so data must not be freed by
    // itself.
    b->data = (uint8_t*)(b + 1);
    // Clamping keepTo first and keepFrom second guarantees keepFrom <= keepTo <= capacity. With
    // 2048, 100 and 300, bytes 0 to 99 and 300 to 2047 are cleared; with 0 and 0 the whole area
    // is.
    keepTo = keepTo < capacity ? keepTo : capacity;
    keepFrom = keepFrom < keepTo ? keepFrom : keepTo;
    if (keepFrom > 0) {
        memset(b->data, 0, (size_t)keepFrom);
    }
    if (keepTo < capacity) {
        memset(b->data + keepTo, 0, (size_t)(capacity - keepTo));
    }
    b->capacity = capacity;
    b->pooled = (uint8_t)pooled;
    // The creator is the first user, so one bufferNpuFree without further holds releases the
    // block.
    atomic_init(&b->users, 1);
    return b;
}

static bufferNpu_t* allocateBuffer(uint64_t capacity)
{
    return allocateBufferKeeping(capacity, 0, 0);
}

static void releaseBuffer(bufferNpu_t* b)
{
    if (b->pooled) {
        noapiMempoolPut(b);
    } else {
        boostrapped_osif.core_free(b);
    }
}

// The result is 0 on each path; a failed allocation shows as NULL in *buffer. An out-of-range
// topLayer leaves a buffer with no layers and base 0.
static int bufferNpuCreate(uint32_t topLayer, bufferNpu_t** buffer)
{
    *buffer = allocateBuffer(NPU_DEFAULT_CAPACITY);
    if (*buffer == NULL || topLayer == 0 || topLayer >= NPU_LAYERS) {
        return 0;
    }
    (*buffer)->base = NPU_HEADROOM;
    (*buffer)->layers[topLayer].number = topLayer;
    (*buffer)->top = topLayer;
    return 0;
}

// Follows the chain from the top layer, each header's end being the next layer's start. For the
// sample frame the offsets come out as 0, 14, 34 and 54. A header that fails to parse ends the
// walk without an error result, and the layers recorded up to then stay.
static void parsePacket(bufferNpu_t* b)
{
    uint32_t number = b->top;
    while (number != 0 && number <= NPU_LAYER_PAYLOAD) {
        npuLayer_t* l = &b->layers[number];
        const npuHandler_t* h = handlerFor(l->protocol);
        if (!h->supported) {
            NLOG(2, "NPU::parsePacket unsupported handler for layer %u protocol %u\n", number, (unsigned)l->protocol);
            return;
        }
        if (h->parse == NULL) {
            NLOG(2, "NPU::parsePacket no parse_header function for layer %u protocol %u\n", number,
                 (unsigned)l->protocol);
            return;
        }
        uint32_t nextLayer = 0;
        uint64_t nextProto = 0;
        if (!h->parse(b, l, number, &nextLayer, &nextProto) || nextLayer == 0) {
            return;
        }
        // The parser knew that something follows but not what. inspect decides from the bytes;
        // without it the inner layer is recorded with protocol 0, which updatePacketHeaders later
        // skips.
        if (nextProto == 0) {
            if (h->inspect == NULL) {
                if (nextLayer < NPU_LAYERS && nextLayer > number) {
                    l->inner = nextLayer;
                    b->layers[nextLayer] = (npuLayer_t){nextLayer, 0, 0, l->offset + l->headerLength, 0};
                }
                return;
            }
            if (!h->inspect(b, l, &nextLayer, &nextProto)) {
                return;
            }
        }
        // A parser can only name a layer inside its own; anything else would loop or overlap.
        if (nextLayer >= NPU_LAYERS || nextLayer <= number) {
            return;
        }
        // The link and the inner slot are written together, and the new slot starts with header
        // length 0 until its own parser fills it in on the next pass.
        l->inner = nextLayer;
        b->layers[nextLayer] = (npuLayer_t){nextLayer, nextProto, 0, l->offset + l->headerLength, 0};
        number = nextLayer;
    }
}

// Writes only the fields that are not zero, so it needs a cleared buffer: checksums and sequence
// numbers, for instance, keep the zeros left by allocateBuffer.
static void buildSampleFrame(uint8_t* p)
{
    static const uint8_t ethernet[14] = {0x02, 0, 0, 0, 0, 0x01, 0x02, 0, 0, 0, 0, 0x02, 0x08, 0x00};
    memcpy(p, ethernet, sizeof(ethernet));
    uint8_t* ip = p + 14;
    ip[0] = 0x45;
    ip[2] = 0;
    // The total length is 121 - 14 = 107, which fits the low byte alone, so the high byte stays 0.
    // It has to match the bytes behind the Ethernet header or ipv4Parse could refuse the frame.
    ip[3] = NPU_SAMPLE_FRAME_BYTES - 14;
    ip[8] = 64;
    ip[9] = 6;
    const uint8_t addresses[8] = {10, 0, 0, 1, 10, 0, 0, 2};
    memcpy(ip + 12, addresses, sizeof(addresses));
    uint8_t* tcp = ip + 20;
    tcp[0] = 0x30;
    tcp[1] = 0x39;
    tcp[2] = 0x00;
    tcp[3] = 0x50;
    // A header of five words, 20 bytes, followed by the PSH and ACK flags.
    tcp[12] = 0x50;
    tcp[13] = 0x18;
    // Payload starts at 14 + 20 + 20 = 54, leaving 67 bytes of repeating letters; the first is
    // 'c', because 54 % 26 is 2.
    for (unsigned i = 54; i < NPU_SAMPLE_FRAME_BYTES; ++i) {
        p[i] = (uint8_t)('a' + i % 26);
    }
}

static int appPacketParseAndAttach(const void* descriptor, bufferNpu_t** buffer, uint32_t* topLayer)
{
    *buffer = NULL;
    // The marker is recognised by its pointer value, so this test must come before the argument is
    // read as a descriptor.
    if (descriptor == NPU_SAMPLE_FRAME_MARKER) {
        bufferNpu_t* b = allocateBuffer(NPU_DEFAULT_CAPACITY);
        if (b == NULL) {
            NLOG(2, "npu_alloc failed with errno %d\n", ENOMEM);
            return 1;
        }
        b->base = NPU_HEADROOM;
        b->length = NPU_SAMPLE_FRAME_BYTES;
        buildSampleFrame(b->data + b->base);
        b->layers[1] = (npuLayer_t){1, NPU_PROTO_ETHERNET, 0, 0, 0};
        b->top = 1;
        parsePacket(b);
        *buffer = b;
        *topLayer = b->top;
        return 0;
    }
    const npuDataDescriptor_t* d = descriptor;
    // An empty message may come with a NULL data pointer; a NULL pointer with a length is refused.
    // Bounding the length here also comes before it is used to size the allocation.
    if (d == NULL || d->length > NPU_MAX_APP_DATA || (d->length > 0 && d->data == NULL)) {
        errno = EINVAL;
        NLOG(2, "npu_alloc failed with errno %d\n", EINVAL);
        return 1;
    }
    // The classes leave room for headers: 1500 bytes leave 548 free, and 63488 is 65536 - 2048.
    // Longer messages get 2048 spare bytes, so 63489 asks for 65537 and is the first size too
    // large for the pools.
    uint64_t capacity = d->length <= 1500 ? 2048 : d->length <= 63488 ? 65536 : d->length + 2048;
    bufferNpu_t* b = allocateBufferKeeping(capacity, 0, d->length);
    if (b == NULL) {
        NLOG(2, "npu_alloc failed with errno %d\n", ENOMEM);
        return 1;
    }
    if (d->length > 0) {
        // The data is copied to offset 0 because base stays 0 here. These are exactly the bytes
        // the allocation left uncleared, so the two ranges must stay the same.
        memcpy(b->data, d->data, d->length);
    }
    b->length = d->length;
    b->layers[NPU_LAYER_PAYLOAD] = (npuLayer_t){NPU_LAYER_PAYLOAD, NPU_PROTO_APP, 0, 0, 0};
    b->top = NPU_LAYER_PAYLOAD;
    parsePacket(b);
    *buffer = b;
    *topLayer = b->top;
    return 0;
}

// Returns 0 once the frame is copied, even if parsing stopped at an early layer; bufferNpuGetLayer
// shows how far it got. A successful call gives the caller one user to free.
int bufferNpuParseFrame(const uint8_t* frame, uint64_t length, bufferNpu_t** buffer)
{
    *buffer = NULL;
    // The frame is placed behind the headroom, so the headroom comes off the limit. Both sides of
    // the subtraction are constants, so a huge length cannot wrap it.
    if (length > NPU_DEFAULT_CAPACITY - NPU_HEADROOM || (length > 0 && frame == NULL)) {
        return 1;
    }
    bufferNpu_t* b = allocateBuffer(NPU_DEFAULT_CAPACITY);
    if (b == NULL) {
        return 1;
    }
    b->base = NPU_HEADROOM;
    b->length = length;
    if (length > 0) {
        memcpy(b->data + b->base, frame, length);
    }
    b->layers[1] = (npuLayer_t){1, NPU_PROTO_ETHERNET, 0, 0, 0};
    b->top = 1;
    parsePacket(b);
    *buffer = b;
    return 0;
}

static uint64_t appPacketGetMtu(uint32_t layer)
{
    return layer == NPU_LAYER_PAYLOAD ? 1460 : 0;
}

static int bufferNpuHold(bufferNpu_t* buffer, uint64_t* users)
{
    // The atomic add returns the old count, so 1 is added again to report the new one.
    uint64_t now = atomic_fetch_add(&buffer->users, 1) + 1;
    if (users != NULL) {
        *users = now;
    }
    return 0;
}

// Drops one user and releases the block with the last one. With two users the first call reports 1
// and the second reports 0 and releases, after which the pointer must not be used.
static int bufferNpuFree(bufferNpu_t* buffer, uint64_t* users)
{
    unsigned long long current = atomic_load(&buffer->users);
    // A failed exchange reloads current, so the zero test is repeated on the fresh count. A plain
    // atomic decrement could take a count of 0 round to the largest value.
    do {
        if (current == 0) {
            NLOG(2, "bufferNpuFree: attempting to free NPU %p with zero users.\n", (void*)buffer);
            return 1;
        }
    } while (!atomic_compare_exchange_weak(&buffer->users, &current, current - 1));
    if (users != NULL) {
        *users = current - 1;
    }
    if (current == 1) {
        releaseBuffer(buffer);
    }
    return 0;
}

// Makes an independent buffer with one user, whatever the source's count. The bytes around the
// packet are cleared instead of copied.
static int bufferNpuCopy(bufferNpu_t* buffer, bufferNpu_t** copy)
{
    uint64_t capacity = buffer->capacity;
    if (capacity < buffer->base + buffer->length) {
        capacity = buffer->base + buffer->length;
    }
    if (capacity < NPU_DEFAULT_CAPACITY) {
        capacity = NPU_DEFAULT_CAPACITY;
    }
    bufferNpu_t* b = allocateBufferKeeping(capacity, buffer->base, buffer->base + buffer->length);
    *copy = b;
    if (b == NULL) {
        return 1;
    }
    // Keeping the same base and copying the table as it stands is enough, because layers hold
    // offsets and numbers, not pointers into the block.
    b->base = buffer->base;
    b->length = buffer->length;
    b->top = buffer->top;
    memcpy(b->layers, buffer->layers, sizeof(b->layers));
    memcpy(b->data + b->base, buffer->data + buffer->base, buffer->length);
    return 0;
}

// Registers a layer with an empty header and moves no bytes; bufferNpuInsertHeader then opens the
// room. Both refusals come before any change to the buffer.
static int bufferNpuInsertLayer(bufferNpu_t* buffer, uint32_t layer, uint64_t protocol, uint32_t* topLayer)
{
    if (layer == 0 || layer >= NPU_LAYERS) {
        return 1;
    }
    if (buffer->layers[layer].number != 0) {
        NLOG(2, "bufferNpuInsertLayer: npu %p already has its layer %u set to %u\n", (void*)buffer, layer,
             (unsigned)buffer->layers[layer].protocol);
        return 1;
    }
    npuLayer_t* l = &buffer->layers[layer];
    *l = (npuLayer_t){layer, protocol, 0, 0, 0};
    if (layer < NPU_LAYER_PAYLOAD) {
        // Slots may have holes, so the link goes to the nearest set layer above, not simply to
        // layer + 1.
        for (uint32_t above = layer + 1; above < NPU_LAYERS; ++above) {
            if (buffer->layers[above].number != 0) {
                l->inner = above;
                break;
            }
        }
    }
    npuLayer_t* below = NULL;
    // The test decrements n, so the loop visits layer - 1 down to 1 and not slot 0. For layer 1
    // the body does not run at all.
    for (uint32_t n = layer; n-- > 1;) {
        if (buffer->layers[n].number != 0) {
            below = &buffer->layers[n];
            break;
        }
    }
    if (below != NULL) {
        below->inner = layer;
        // The new layer starts where the outer header ends: below a 14-byte Ethernet header at
        // offset 0 it lands at 14. With nothing outside it, it keeps offset 0 and becomes the top.
        l->offset = below->offset + below->headerLength;
    } else {
        buffer->top = layer;
    }
    if (topLayer != NULL) {
        *topLayer = buffer->top;
    }
    return 0;
}

static npuLayer_t* nextSetAbove(bufferNpu_t* buffer, uint32_t layer)
{
    for (uint32_t n = layer + 1; n < NPU_LAYERS; ++n) {
        if (buffer->layers[n].number != 0) {
            return &buffer->layers[n];
        }
    }
    return NULL;
}

// Without truncate only the header goes and inner layers slide down. Taking Ethernet off the
// 121-byte sample leaves 107 bytes, moves IPv4, TCP and payload from 14, 34 and 54 to 0, 20 and
// 40, and makes layer 2 the top.
static int bufferNpuRemoveLayer(bufferNpu_t* buffer, uint32_t layer, int truncate, uint32_t* topLayer)
{
    npuLayer_t* l = setLayer(buffer, layer);
    if (l == NULL) {
        NLOG(2, "bufferNpuRemoveLayer: layer %u of npu %p is not set\n", layer, (void*)buffer);
        return 1;
    }
    if (truncate || l->inner == 0) {
        // With truncation, or for an innermost layer, everything from the layer's start is cut,
        // its payload included. Taking the smaller value keeps the packet from growing when the
        // offset lies past its end.
        buffer->length = l->offset < buffer->length ? l->offset : buffer->length;
        if (truncate) {
            for (uint32_t n = layer + 1; n < NPU_LAYERS; ++n) {
                memset(&buffer->layers[n], 0, sizeof(npuLayer_t));
            }
        }
    } else {
        uint8_t* start = layerBytes(buffer, l);
        uint64_t header = l->headerLength;
        uint64_t rest = layerLength(buffer, l) - header;
        // Source and destination overlap whenever the rest is longer than the header, so memcpy
        // would not do.
        memmove(start, start + header, rest);
        buffer->length -= header;
        for (uint32_t n = layer + 1; n < NPU_LAYERS; ++n) {
            if (buffer->layers[n].number != 0 && buffer->layers[n].offset >= header) {
                buffer->layers[n].offset -= header;
            }
        }
    }
    // The slot is cleared after its header length and offset have been used above, and before the
    // neighbours are linked to each other. After a truncation no inner layer is left, so the outer
    // one gets inner 0.
    memset(l, 0, sizeof(*l));
    npuLayer_t* above = nextSetAbove(buffer, layer);
    npuLayer_t* below = NULL;
    for (uint32_t n = layer; n-- > 1;) {
        if (buffer->layers[n].number != 0) {
            below = &buffer->layers[n];
            break;
        }
    }
    if (below != NULL) {
        below->inner = above != NULL ? above->number : 0;
    } else {
        buffer->top = above != NULL ? above->number : 0;
    }
    if (topLayer != NULL) {
        *topLayer = buffer->top;
    }
    return 0;
}

// The output pointers are optional and stay unwritten when the layer is not set. The payload
// length covers all that follows the header, inner layers included: for IPv4 in the sample, 107 -
// 20 = 87. The returned pointer goes straight into the block, so a later edit can shift what it
// points at.
static uint8_t* bufferNpuGetHeader(bufferNpu_t* buffer, uint32_t layer, uint64_t* protocol, uint64_t* headerLength,
                                   uint64_t* payloadLength)
{
    npuLayer_t* l = setLayer(buffer, layer);
    if (l == NULL) {
        return NULL;
    }
    if (protocol != NULL) {
        *protocol = l->protocol;
    }
    if (headerLength != NULL) {
        *headerLength = l->headerLength;
    }
    if (payloadLength != NULL) {
        uint64_t length = layerLength(buffer, l);
        *payloadLength = length > l->headerLength ? length - l->headerLength : 0;
    }
    return layerBytes(buffer, l);
}

static uint8_t* bufferNpuGetPayload(bufferNpu_t* buffer, uint32_t layer, uint64_t* protocol, uint64_t* length)
{
    npuLayer_t* l = setLayer(buffer, layer);
    if (l == NULL) {
        return NULL;
    }
    uint64_t header = 0;
    // The shared lookup fills protocol and header size, and its payload length is what this
    // function returns as length.
    bufferNpuGetHeader(buffer, layer, protocol, &header, length);
    return layerBytes(buffer, l) + header;
}

static int updatePacketHeaders(bufferNpu_t* buffer, uint32_t layer)
{
    // Goes outwards from the edited layer, since an outer length field covers the inner bytes
    // while inner headers are unaffected. The n >= 1 test ends the unsigned loop even if top is 0.
    for (uint32_t n = layer; n >= 1 && n >= buffer->top; --n) {
        npuLayer_t* l = &buffer->layers[n];
        // A layer without a protocol (a bare payload layer) has no length fields to keep right.
        if (l->number == 0 || l->protocol == NPU_PROTO_NONE) {
            continue;
        }
        const npuHandler_t* h = handlerFor(l->protocol);
        if (!h->supported) {
            NLOG(2, "NPU::update_packet_headers unsupported handler for layer %u protocol %u\n", n,
                 (unsigned)l->protocol);
            return 1;
        }
        // A layer inserted without header bytes yet is skipped. A header that cannot be updated is
        // logged and the walk goes on; an unsupported protocol is what makes the result 1, and by
        // then the caller has already moved the bytes.
        if (h->changed != NULL && l->headerLength != 0 && !h->changed(buffer, l)) {
            NLOG(2, "NPU::update_packet_headers failed to update the header for layer %u protocol %u\n", n,
                 (unsigned)l->protocol);
        }
    }
    return 0;
}

static bool fitsCapacity(const bufferNpu_t* buffer, uint64_t count, const char* operation)
{
    // The first test keeps capacity - count from wrapping. With capacity 2048 and 2000 in use, 48
    // more bytes fit and 49 do not. Room in front of base does not count, because openGap moves
    // bytes towards the end.
    if (count > buffer->capacity || buffer->base + buffer->length > buffer->capacity - count) {
        NLOG(2, "%s: npu %p cannot take %u more bytes: %u of its capacity %u are in use!\n", operation,
             (const void*)buffer, (unsigned)count, (unsigned)(buffer->base + buffer->length),
             (unsigned)buffer->capacity);
        return false;
    }
    return true;
}

/* Opens count bytes at a position inside the packet and moves what follows up. */
static void openGap(bufferNpu_t* buffer, uint64_t at, uint64_t count)
{
    uint8_t* p = buffer->data + buffer->base + at;
    // Uses the old length, so length grows afterwards. The opened bytes keep their previous
    // content until the caller writes them. Callers must have checked the capacity and that the
    // position lies within the packet.
    memmove(p + count, p, buffer->length - at);
    buffer->length += count;
}

// The mirror of openGap. The range must lie inside the packet, or the unsigned size passed to
// memmove would wrap; both callers check that first.
static void closeGap(bufferNpu_t* buffer, uint64_t at, uint64_t count)
{
    uint8_t* p = buffer->data + buffer->base + at;
    memmove(p, p + count, buffer->length - at - count);
    buffer->length -= count;
}

// Applies to all set layers inside the edited one, as each of them starts after the changed bytes.
static void shiftInnerOffsets(bufferNpu_t* buffer, uint32_t layer, uint64_t count, int grow)
{
    for (uint32_t n = layer + 1; n < NPU_LAYERS; ++n) {
        if (buffer->layers[n].number != 0) {
            buffer->layers[n].offset = grow ? buffer->layers[n].offset + count : buffer->layers[n].offset - count;
        }
    }
}

// Position runs from 0 to the header length, the last meaning append. Four option bytes added to
// the sample's TCP header make it 24, move the payload from 54 to 58, the packet to 125 and the
// IPv4 total from 107 to 111.
static int bufferNpuInsertHeader(bufferNpu_t* buffer, uint32_t layer, uint64_t position, uint64_t count)
{
    npuLayer_t* l = setLayer(buffer, layer);
    if (l == NULL) {
        return 1;
    }
    if (position > l->headerLength) {
        NLOG(2, "bufferNpuInsertHeader: attempting to insert header bytes into the payload of the npu %p layer %u!\n",
             (void*)buffer, layer);
        return 1;
    }
    if (!fitsCapacity(buffer, count, "bufferNpuInsertHeader")) {
        return 1;
    }
    openGap(buffer, l->offset + position, count);
    l->headerLength += count;
    shiftInnerOffsets(buffer, layer, count, 1);
    return updatePacketHeaders(buffer, layer);
}

static int bufferNpuRemoveHeader(bufferNpu_t* buffer, uint32_t layer, uint64_t position, uint64_t count)
{
    npuLayer_t* l = setLayer(buffer, layer);
    if (l == NULL) {
        return 1;
    }
    // Testing position first means the subtraction cannot wrap, and comparing count with what
    // remains avoids adding two unchecked numbers.
    if (position > l->headerLength || count > l->headerLength - position) {
        NLOG(2, "bufferNpuRemoveHeader: attempting to remove header bytes from payload of npu %p layer %u!\n",
             (void*)buffer, layer);
        return 1;
    }
    closeGap(buffer, l->offset + position, count);
    // Header size and inner offsets are corrected before the refresh, which derives the length
    // fields from them.
    l->headerLength -= count;
    shiftInnerOffsets(buffer, layer, count, 0);
    return updatePacketHeaders(buffer, layer);
}

static int bufferNpuInsertPayload(bufferNpu_t* buffer, uint32_t layer, uint64_t position, uint64_t count)
{
    npuLayer_t* l = setLayer(buffer, layer);
    if (l == NULL) {
        return 1;
    }
    // Bytes are accepted in an innermost layer only: an inner layer starts right at this payload,
    // and its offset would no longer point at its header.
    if (l->inner != 0) {
        NLOG(2, "bufferNpuInsertPayload: npu %p, layer %u contains layer %u, inserting payload will break it!\n",
             (void*)buffer, layer, (unsigned)l->inner);
        return 1;
    }
    uint64_t payload = layerLength(buffer, l) - l->headerLength;
    if (position > payload) {
        NLOG(2,
             "bufferNpuInsertPayload: attempting to insert payload bytes into memory that doesn't belong to npu %p "
             "layer %u!\n",
             (void*)buffer, layer);
        return 1;
    }
    if (!fitsCapacity(buffer, count, "bufferNpuInsertPayload")) {
        return 1;
    }
    // Neither this layer's header size nor any offset changes, so only the length fields of this
    // and the outer layers need a refresh.
    openGap(buffer, l->offset + l->headerLength + position, count);
    return updatePacketHeaders(buffer, layer);
}

static int bufferNpuRemovePayload(bufferNpu_t* buffer, uint32_t layer, uint64_t position, uint64_t count)
{
    npuLayer_t* l = setLayer(buffer, layer);
    if (l == NULL) {
        return 1;
    }
    if (l->inner != 0) {
        NLOG(2, "bufferNpuRemovePayload: npu %p, layer %u contains layer %u, removing payload will break it!\n",
             (void*)buffer, layer, (unsigned)l->inner);
        return 1;
    }
    uint64_t payload = layerLength(buffer, l) - l->headerLength;
    // Position equal to the payload length passes only with a count of 0, which removes nothing.
    if (position > payload || count > payload - position) {
        NLOG(2,
             "bufferNpuRemoveHeader: attempting to remove payload bytes from memory that doesn't belong to npu %p "
             "layer %u!\n",
             (void*)buffer, layer);
        return 1;
    }
    closeGap(buffer, l->offset + l->headerLength + position, count);
    return updatePacketHeaders(buffer, layer);
}

static void bufferNpuDumpInfo(int32_t level, bufferNpu_t* buffer)
{
    if (buffer == NULL) {
        return;
    }
    NLOG(level, "npu_dump: npu %p, %u user(s), base layer %u, %u bytes starting at %u\n", (void*)buffer,
         (unsigned)atomic_load(&buffer->users), buffer->top, (unsigned)buffer->length, (unsigned)buffer->base);
    // Starts at the outermost layer and skips unset slots; with top 0 the loop logs no layers.
    for (uint32_t n = buffer->top; n != 0 && n < NPU_LAYERS; ++n) {
        npuLayer_t* l = &buffer->layers[n];
        if (l->number == 0) {
            continue;
        }
        uint64_t length = layerLength(buffer, l);
        NLOG(level, "npu_dump: npu %p, layer %u proto %u, starts at %u with hdrlen of %u and payload len of %u\n",
             (void*)buffer, n, (unsigned)l->protocol, (unsigned)l->offset, (unsigned)l->headerLength,
             (unsigned)(length > l->headerLength ? length - l->headerLength : 0));
        if (l->inner != 0) {
            NLOG(level, "npu_dump: npu %p, layer %u contains layer %u\n", (void*)buffer, n, (unsigned)l->inner);
        }
    }
}

static uint64_t bufferNpuGetUsers(bufferNpu_t* buffer)
{
    return atomic_load(&buffer->users);
}

static uint64_t bufferNpuGetLength(bufferNpu_t* buffer)
{
    return buffer->length;
}

// The packet is one contiguous run in one block, so this holds for each buffer made here.
static int bufferNpuIsLinear(bufferNpu_t* buffer)
{
    (void)buffer;
    return 1;
}

uint64_t bufferNpuGetCapacity(const bufferNpu_t* buffer)
{
    return buffer->capacity;
}

// Unlike bufferNpuGetHeader, the four outputs are required. They are left unwritten when false is
// returned, and an inner of 0 means that no layer is inside.
bool bufferNpuGetLayer(const bufferNpu_t* buffer, uint32_t layer, uint64_t* protocol, uint64_t* inner, uint64_t* offset,
                       uint64_t* headerLength)
{
    if (layer == 0 || layer >= NPU_LAYERS || buffer->layers[layer].number == 0) {
        return false;
    }
    const npuLayer_t* l = &buffer->layers[layer];
    *protocol = l->protocol;
    *inner = l->inner;
    *offset = l->offset;
    *headerLength = l->headerLength;
    return true;
}

uint32_t bufferNpuGetTopLayer(const bufferNpu_t* buffer)
{
    return buffer->top;
}

// The record is filled by position, so this order has to follow the members of npu_api_t; swapping
// two entries with the same signature would compile without complaint.
int init_buffer_npu_api_provider(npu_api_t* record)
{
    *record = (npu_api_t){0,
                          0,
                          bufferNpuCreate,
                          appPacketParseAndAttach,
                          bufferNpuHold,
                          bufferNpuFree,
                          bufferNpuCopy,
                          bufferNpuInsertLayer,
                          bufferNpuRemoveLayer,
                          bufferNpuGetHeader,
                          bufferNpuInsertHeader,
                          bufferNpuRemoveHeader,
                          bufferNpuGetPayload,
                          bufferNpuInsertPayload,
                          bufferNpuRemovePayload,
                          appPacketGetMtu,
                          bufferNpuDumpInfo,
                          bufferNpuGetUsers,
                          bufferNpuGetLength,
                          bufferNpuIsLinear};
    NLOG(5, "buffer_npu_api_provider %p initialized\n", (void*)record);
    return 0;
}
