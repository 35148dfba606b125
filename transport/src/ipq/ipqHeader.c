#include "transport/src/ipq/ipq.h"

#include "transport/src/log/logApi.h"

#include <stdbool.h>
#include <string.h>

#define HLOG(level, ...) logApiPrintf(IPQ_HEADER_CATEGORY, level, __VA_ARGS__)
#define PAYLOAD_LAYER 6
#define PAYLOAD_TYPE 8
#define CHECKSUM_START 0x5A3C96u
#define CHECKSUM_MULTIPLIER 0x2F5B1Du

// A fixed permutation of the byte values; both ends must use the same one.
static const uint8_t s_digestTable[256] = {
    0x09, 0xDA, 0x10, 0x85, 0x66, 0x93, 0xA6, 0x1B, 0xFE, 0xEE, 0xA2, 0xC4, 0x9C, 0x49, 0x61, 0xE9, 0x28, 0xC5, 0x03,
    0xF9, 0x50, 0x7A, 0x2A, 0x4A, 0xAF, 0x5F, 0x5D, 0x9F, 0xB1, 0x12, 0x92, 0x5C, 0xC8, 0x48, 0xD8, 0x76, 0x14, 0x15,
    0x7F, 0xA3, 0xB3, 0x1F, 0xA7, 0xDB, 0xFA, 0x5E, 0x74, 0xF7, 0xBF, 0xAD, 0xD0, 0x73, 0xD1, 0xA5, 0x1C, 0xDE, 0x8F,
    0x55, 0xCB, 0xF8, 0x0F, 0xC9, 0x44, 0xF5, 0x34, 0x24, 0xF0, 0xA8, 0xC1, 0x33, 0xB6, 0x87, 0xA0, 0x4D, 0x11, 0x6C,
    0x6D, 0x91, 0x45, 0x0C, 0xB7, 0x8B, 0x18, 0xC2, 0xBE, 0xCD, 0x80, 0xE4, 0x8A, 0xE6, 0xDF, 0x0E, 0x27, 0x63, 0x21,
    0x83, 0x86, 0xFB, 0x51, 0x0D, 0x7E, 0x5A, 0x4F, 0x89, 0x00, 0x1D, 0xBC, 0x6F, 0x13, 0x3F, 0x72, 0x77, 0x82, 0x8D,
    0xBB, 0xC6, 0x30, 0x56, 0x78, 0x6B, 0x52, 0x06, 0x3E, 0xEF, 0x62, 0xD3, 0x5B, 0x3B, 0x53, 0xE1, 0xCF, 0xF6, 0xFF,
    0xF1, 0x37, 0xAA, 0x9A, 0xC0, 0x67, 0x05, 0xBD, 0xB8, 0x1A, 0x3D, 0x1E, 0x01, 0x41, 0xFD, 0x31, 0x90, 0x94, 0x19,
    0x8C, 0xD4, 0x81, 0x84, 0x2C, 0xA4, 0xE8, 0xEB, 0x08, 0x35, 0xEC, 0x99, 0x16, 0x32, 0x64, 0xC3, 0x07, 0x02, 0xD6,
    0x38, 0x8E, 0xA9, 0xB5, 0x0A, 0x68, 0xD2, 0x40, 0xE5, 0x7C, 0xDC, 0xE3, 0x65, 0x47, 0x79, 0x60, 0x6A, 0x69, 0x96,
    0xE2, 0xAC, 0x70, 0x9D, 0x9B, 0xBA, 0x36, 0x9E, 0x54, 0x2B, 0xA1, 0xCE, 0xCC, 0x29, 0x58, 0x39, 0xAE, 0x25, 0x22,
    0x2D, 0xFC, 0x46, 0xAB, 0x71, 0x2F, 0xE7, 0xB4, 0x2E, 0x57, 0xDD, 0x26, 0x04, 0xD7, 0x7D, 0x43, 0xB2, 0xE0, 0x6E,
    0x20, 0x4B, 0x23, 0x59, 0xB9, 0x97, 0x3A, 0xCA, 0xED, 0x7B, 0xD5, 0xB0, 0x4C, 0x98, 0xEA, 0x0B, 0x17, 0x4E, 0x75,
    0xF3, 0x95, 0x3C, 0x88, 0xF2, 0xC7, 0xF4, 0xD9, 0x42,
};

uint8_t quick_hmac(const uint8_t* bytes, uint32_t length, uint32_t secret)
{
    uint8_t h = 0;
    for (int i = 0; i < 4; ++i) {
        h = s_digestTable[h ^ (uint8_t)(secret >> (8 * i))];
    }
    for (uint32_t i = 0; i < length && i < 66; ++i) {
        h = s_digestTable[h ^ bytes[i]];
    }
    for (int i = 3; i >= 0; --i) {
        h = s_digestTable[h ^ (uint8_t)(secret >> (8 * i))];
    }
    return h;
}

// Each step is a bijection of the running value and of the group folded in, so any single
// changed byte changes the result.
static uint32_t checksum24(const uint8_t* bytes, uint32_t length)
{
    uint32_t c = CHECKSUM_START;
    for (uint32_t i = 0; i < length; i += 3) {
        uint32_t group = (uint32_t)bytes[i] << 16;
        if (i + 1 < length) {
            group |= (uint32_t)bytes[i + 1] << 8;
        }
        if (i + 2 < length) {
            group |= bytes[i + 2];
        }
        c = ((c << 7) | (c >> 17)) & 0xFFFFFF;
        c = ((c ^ group) * CHECKSUM_MULTIPLIER) & 0xFFFFFF;
    }
    return c;
}

uint32_t message_sign(uint32_t secret, const uint8_t* bytes, uint32_t length)
{
    uint32_t c = checksum24(bytes, length);
    uint32_t reversed = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    return (reversed << 8) | quick_hmac(bytes, length, secret);
}

int message_check(uint32_t received, uint32_t computed, int* mismatch)
{
    if (received == computed) {
        return 1;
    }
    if ((received & 0xFFFFFF00u) == (computed & 0xFFFFFF00u)) {
        if (mismatch != NULL) {
            *mismatch = 1;
        }
        return 1;
    }
    return 0;
}

static uint32_t signWith(vessaFlow_t* flow, uint32_t secret, const uint8_t* bytes, uint32_t length)
{
    control_channel_protocol_api_t* p = flow != NULL ? flow->cc.protocol : NULL;
    return p != NULL ? p->message_sign2(secret, bytes, length) : message_sign(secret, bytes, length);
}

static int checkWith(vessaFlow_t* flow, uint32_t received, uint32_t computed, int* mismatch)
{
    control_channel_protocol_api_t* p = flow != NULL ? flow->cc.protocol : NULL;
    return p != NULL ? p->message_check2(received, computed, mismatch) : message_check(received, computed, mismatch);
}

static uint8_t* payloadOf(apu_t* unit, uint64_t* length)
{
    *length = 0;
    return apuGetPayload(unit, PAYLOAD_LAYER, NULL, length);
}

static bool ensurePayloadLayer(apu_t* unit)
{
    uint64_t length;
    return payloadOf(unit, &length) != NULL || apuInsertLayer(unit, PAYLOAD_LAYER, PAYLOAD_TYPE) == 1;
}

static int payloadedOpenHeader(vessaFlow_t* flow, apu_t* unit)
{
    (void)flow;
    if (apuGetAttribute(unit, IPQ_ATTR_HEADER_INFO) != 0) {
        HLOG(2,
             "payloadedOpenHeader: failed to open the ipq header info attribute for APU %u (%p) due to the header "
             "info already being open!\n",
             (unsigned)unit->number, (void*)unit);
        return 0;
    }
    return apuCreateAttribute(unit, IPQ_ATTR_HEADER_INFO) != 0;
}

static void writeBe(uint8_t* p, uint64_t value, uint32_t bytes)
{
    for (uint32_t i = 0; i < bytes; ++i) {
        p[i] = (uint8_t)(value >> (8 * (bytes - 1 - i)));
    }
}

static uint64_t readBe(const uint8_t* p, uint32_t bytes)
{
    uint64_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i) {
        v = (v << 8) | p[i];
    }
    return v;
}

static int payloadedCopyHeaderBytes(vessaFlow_t* flow, apu_t* unit, uint8_t* destination, int shortForm,
                                    uint32_t* lengthOut)
{
    uint32_t base = shortForm ? 2 : 6;
    ipq_header_info_t* info = (ipq_header_info_t*)(uintptr_t)apuGetAttribute(unit, IPQ_ATTR_HEADER_INFO);
    uint64_t total = base + (info != NULL ? info->subHeaderBytes : 0);
    uint64_t length;
    if (info != NULL && info->subHeaderBytes != 0 && payloadOf(unit, &length) == NULL) {
        HLOG(2,
             "payloadedCopyHeaderBytes: failed to get the payload layer for APU %u (%p) when copying the base header "
             "bytes!\n",
             (unsigned)unit->number, (void*)unit);
        return 0;
    }
    if (total > 0xFFFF) {
        HLOG(2, "payloadedCopyHeaderBytes: trailer of %u bytes for APU %u (%p) exceeds the limit of %u!\n",
             (unsigned)total, (unsigned)unit->number, (void*)unit, 0xFFFFu);
        return 0;
    }
    uint8_t* out = destination;
    if (out == NULL) {
        if (!ensurePayloadLayer(unit)) {
            HLOG(2,
                 "payloadedCopyHeaderBytes: failed to insert the layer %u for APU %u (%p) for base header "
                 "attribute!\n",
                 PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit);
            return 0;
        }
        payloadOf(unit, &length);
        if (apuInsertPayload(unit, PAYLOAD_LAYER, length, base) != 1) {
            HLOG(2,
                 "payloadedCopyHeaderBytes: failed to insert %u bytes of space into the layer %u of APU %u (%p) for "
                 "the base header attribute!\n",
                 base, PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit);
            return 0;
        }
        out = payloadOf(unit, &length) + length - base;
    }
    writeBe(out, total, 2);
    if (!shortForm) {
        // The signed bytes end with the length field; in front of it lie the newest sub-headers.
        uint32_t covered = (uint32_t)(total - 4 < 6 ? total - 4 : 6);
        uint32_t secret = flow != NULL ? flow->cc.peerSecret : 0;
        writeBe(out + 2, signWith(flow, secret, out + 2 - covered, covered), 4);
    }
    if (lengthOut != NULL) {
        *lengthOut = base;
    }
    return 1;
}

static int payloadedCloseHeader(vessaFlow_t* flow, apu_t* unit)
{
    (void)flow;
    ipq_header_info_t* info = (ipq_header_info_t*)(uintptr_t)apuGetAttribute(unit, IPQ_ATTR_HEADER_INFO);
    if (info != NULL && info->closed) {
        HLOG(3,
             "payloadedCloseHeader: failed to close the ipq header info attribute for APU %u (%p) due to the header "
             "info already being closed!\n",
             (unsigned)unit->number, (void*)unit);
        return 1;
    }
    if (apuGetAttribute(unit, IPQ_ATTR_BASE_HEADER) != 0) {
        HLOG(3,
             "payloadedCloseHeader: failed to create the base header attribute for APU %u (%p) because it already "
             "exists!\n",
             (unsigned)unit->number, (void*)unit);
        return 1;
    }
    if (apuCreateAttribute(unit, IPQ_ATTR_BASE_HEADER) == 0) {
        HLOG(2, "payloadedCloseHeader: failed to create the base header attribute for APU %u (%p)!\n",
             (unsigned)unit->number, (void*)unit);
        return 0;
    }
    if (info != NULL) {
        info->closed = 1;
    }
    return 1;
}

static uint8_t* payloadedOpenSubHeader(vessaFlow_t* flow, apu_t* unit, uint8_t type, uint32_t bodyLength)
{
    uint32_t sizeBytes = type >> 6;
    uint64_t whole = (uint64_t)bodyLength + sizeBytes + 1;
    uint64_t limit = (uint64_t)1 << (8 * sizeBytes);
    if ((sizeBytes == 0 && bodyLength != 0) || (sizeBytes > 0 && whole >= limit)) {
        HLOG(2,
             "payloadedOpenSubHeader: the sub-header attribute with id %u is attempting to add %u bytes of headers "
             "where its type only allows the maximum of %u for APU %u (%p)!\n",
             type, bodyLength, (unsigned)limit, (unsigned)unit->number, (void*)unit);
        return NULL;
    }
    ipq_header_info_t* info = (ipq_header_info_t*)(uintptr_t)apuGetAttribute(unit, IPQ_ATTR_HEADER_INFO);
    if (info == NULL) {
        if (!payloadedOpenHeader(flow, unit)) {
            HLOG(2,
                 "payloadedOpenSubHeader: failed to start the base header attribute for APU %u (%p) for sub-header "
                 "%u!\n",
                 (unsigned)unit->number, (void*)unit, type);
            return NULL;
        }
        info = (ipq_header_info_t*)(uintptr_t)apuGetAttribute(unit, IPQ_ATTR_HEADER_INFO);
    }
    if (info->closed) {
        HLOG(2,
             "payloadedOpenSubHeader: attempting to open the sub-header %u inside a closed base header attribute for "
             "APU %u (%p) for base header attribute %p\n",
             type, (unsigned)unit->number, (void*)unit, (void*)info);
        return NULL;
    }
    if (!ensurePayloadLayer(unit)) {
        HLOG(2,
             "payloadedOpenSubHeader: failed to insert the layer %u for APU %u (%p) for base header attribute %p for "
             "sub-header %u!\n",
             PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit, (void*)info, type);
        return NULL;
    }
    uint64_t length;
    payloadOf(unit, &length);
    // The whole trailer's length travels in 16 bits; a sub-header that would overflow it is refused.
    if (info->subHeaderBytes + whole + 6 > 0xFFFF ||
        apuInsertPayload(unit, PAYLOAD_LAYER, length - info->distance, whole) != 1) {
        HLOG(2,
             "payloadedOpenSubHeader: failed to insert %u bytes of space into the layer %u of APU %u (%p) for the base "
             "header attribute %p for sub-header %u!\n",
             (unsigned)whole, PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit, (void*)info, type);
        return NULL;
    }
    info->subHeaderBytes += whole;
    uint8_t* body = payloadOf(unit, &length) + length - info->distance - whole;
    writeBe(body + bodyLength, whole, sizeBytes);
    body[whole - 1] = type;
    return body;
}

static int payloadedCloseSubHeader(vessaFlow_t* flow, apu_t* unit, uint8_t type, uint32_t bodyLength, uint8_t* body,
                                   uint32_t written)
{
    (void)flow;
    ipq_header_info_t* info = (ipq_header_info_t*)(uintptr_t)apuGetAttribute(unit, IPQ_ATTR_HEADER_INFO);
    uint64_t length;
    if (info == NULL) {
        HLOG(2, "payloadedCloseSubHeader: failed to find a base header attribute in APU %u (%p) for sub-header %u!\n",
             (unsigned)unit->number, (void*)unit, type);
        return 0;
    }
    if (info->closed) {
        HLOG(2,
             "payloadedCloseSubHeader: attempting to close the sub-header %u inside a closed base header attribute "
             "for APU %u (%p) for base header attribute %p\n",
             type, (unsigned)unit->number, (void*)unit, (void*)info);
        return 0;
    }
    if (payloadOf(unit, &length) == NULL) {
        HLOG(2,
             "payloadedCloseSubHeader: failed to get the payload for layer %u for APU %u (%p) for the base header "
             "attribute %p\n",
             PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit, (void*)info);
        return 0;
    }
    if (body != NULL && written < bodyLength) {
        memset(body + written, 0, bodyLength - written);
    }
    return 1;
}

static int payloadedReadHeaderBytes(vessaFlow_t* flow, apu_t* unit, int keep, const uint8_t* external, int shortForm,
                                    uint32_t* lengthOut)
{
    uint32_t base = shortForm ? 2 : 6;
    const uint8_t* header;
    uint64_t available;
    uint64_t total;
    if (external != NULL) {
        header = external;
        total = readBe(external, 2);
        available = total;
    } else {
        uint64_t length;
        uint8_t* payload = payloadOf(unit, &length);
        if (payload == NULL) {
            HLOG(5,
                 "payloadedReadHeaderBytes: failed to find the payload for layer %u for APU %u (%p) for the base "
                 "header attribute\n",
                 PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit);
            return 0;
        }
        if (length < base) {
            HLOG(5,
                 "payloadedReadHeaderBytes: not enough bytes to contain the base header in layer %u for APU %u (%p) "
                 "for the base header attribute\n",
                 PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit);
            return 0;
        }
        header = payload + length - base;
        total = readBe(header, 2);
        available = length;
    }
    if (available < total || total < base) {
        HLOG(5,
             "payloadedReadHeaderBytes: not enough bytes to contain the advertised IPQ header in layer %u for APU %u "
             "(%p)!\n",
             PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit);
        return 0;
    }
    uint32_t check = 0;
    int mismatch = 0;
    if (!shortForm) {
        uint32_t covered = (uint32_t)(total - 4 < 6 ? total - 4 : 6);
        uint32_t received = (uint32_t)readBe(header + 2, 4);
        uint32_t secret = flow != NULL ? flow->cc.ownSecret : 0;
        check = signWith(flow, secret, header + 2 - covered, covered);
        if (!checkWith(flow, received, check, &mismatch)) {
            return 0;
        }
        if (mismatch && flow != NULL && flow->cc.altOwnSecret != secret) {
            int ignored = 0;
            uint32_t alternate = signWith(flow, flow->cc.altOwnSecret, header + 2 - covered, covered);
            checkWith(flow, received, alternate, &ignored);
        }
    }
    if (apuGetAttribute(unit, IPQ_ATTR_BASE_HEADER) != 0) {
        return 0;
    }
    ipq_base_header_t* record = (ipq_base_header_t*)(uintptr_t)apuCreateAttribute(unit, IPQ_ATTR_BASE_HEADER);
    if (record == NULL) {
        return 0;
    }
    record->check = check;
    record->subHeaderBytes = (uint16_t)(total - base);
    record->valid = mismatch ? 0 : 1;
    if (lengthOut != NULL) {
        *lengthOut = base;
    }
    int removed = 0;
    if (!keep && external == NULL) {
        uint64_t length;
        payloadOf(unit, &length);
        HLOG(5, "payloadedReadHeaderBytes: removing %u bytes of base header in layer %u for APU %u (%p)\n", base,
             PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit);
        removed = apuRemovePayload(unit, PAYLOAD_LAYER, length - base, base) == 1;
    }
    if (total - base != 0 && apuGetAttribute(unit, IPQ_ATTR_HEADER_INFO) == 0) {
        ipq_header_info_t* info = (ipq_header_info_t*)(uintptr_t)apuCreateAttribute(unit, IPQ_ATTR_HEADER_INFO);
        if (info != NULL) {
            info->subHeaderBytes = total - base;
            info->distance = (removed || external != NULL) ? 0 : base;
            info->closed = 1;
            HLOG(5, "payloadedReadHeaderBytes: ipq base header in layer %u for APU %u (%p), sub-header offset is %u\n",
                 PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit, (unsigned)info->distance);
        }
    }
    return 1;
}

/* Finds the sub-header of a type nearest the end; every size is checked against what remains. */
static bool locateSubHeader(apu_t* unit, uint8_t type, const char* operation, uint8_t** body, uint32_t* bodyLength,
                            uint32_t* whole)
{
    ipq_header_info_t* info = (ipq_header_info_t*)(uintptr_t)apuGetAttribute(unit, IPQ_ATTR_HEADER_INFO);
    uint64_t length;
    uint8_t* payload = payloadOf(unit, &length);
    if (info == NULL) {
        HLOG(5, "%s: ipq header info attribute is not present for layer %u for APU %u (%p), no sub-headers...\n",
             operation, PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit);
        return false;
    }
    if (payload == NULL) {
        HLOG(2, "%s: failed to find the payload for layer %u for APU %u (%p) for the sub header attribute\n", operation,
             PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit);
        return false;
    }
    if (info->subHeaderBytes == 0) {
        HLOG(5, "%s: ipq header info attribute has no sub-headers left for layer %u for APU %u (%p)\n", operation,
             PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit);
        return false;
    }
    if (info->distance > length || info->subHeaderBytes > length - info->distance) {
        HLOG(2,
             "payloadedReadSubHeader: ipq header info attribute has invalid length %u that is less than remaining "
             "payload space of %u for layer %u for APU %u (%p)\n",
             (unsigned)info->subHeaderBytes, (unsigned)(length > info->distance ? length - info->distance : 0),
             PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit);
        return false;
    }
    uint8_t* position = payload + length - info->distance;
    uint64_t remaining = info->subHeaderBytes;
    while (remaining > 0) {
        uint8_t t = position[-1];
        uint32_t sizeBytes = t >> 6;
        if (sizeBytes > 0 && remaining <= sizeBytes + 1) {
            HLOG(2,
                 "payloadedReadSubHeader: ipq sub-header %u isn't big enough to carry the advertised amount of payload "
                 "for layer %u for APU %u (%p)\n",
                 t, PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit);
            return false;
        }
        uint64_t size = sizeBytes > 0 ? readBe(position - 1 - sizeBytes, sizeBytes) : 1;
        if (remaining < size) {
            HLOG(2,
                 "payloadedReadSubHeader: ipq sub-header %u carries less data (%u) than advertised (%u) for layer %u "
                 "for APU %u (%p)\n",
                 t, (unsigned)remaining, (unsigned)size, PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit);
            return false;
        }
        if (size < sizeBytes + 1) {
            HLOG(2,
                 "payloadedReadSubHeader: ipq sub-header %u advertises %u bytes, less than its own size field and "
                 "type of %u for layer %u for APU %u (%p)\n",
                 t, (unsigned)size, sizeBytes + 1, PAYLOAD_LAYER, (unsigned)unit->number, (void*)unit);
            return false;
        }
        if (t == type) {
            if (body != NULL) {
                *body = position - size;
            }
            if (bodyLength != NULL) {
                *bodyLength = (uint32_t)(size - sizeBytes - 1);
            }
            if (whole != NULL) {
                *whole = (uint32_t)size;
            }
            return true;
        }
        position -= size;
        remaining -= size;
    }
    return false;
}

static int payloadedReadSubHeader(vessaFlow_t* flow, apu_t* unit, uint8_t type, uint8_t** body, uint32_t* bodyLength)
{
    (void)flow;
    return locateSubHeader(unit, type, "payloadedReadSubHeader", body, bodyLength, NULL);
}

static int payloadedRemoveSubHeader(vessaFlow_t* flow, apu_t* unit, uint8_t type, uint8_t* body, uint32_t bodyLength)
{
    (void)flow;
    (void)bodyLength;
    uint8_t* found = NULL;
    uint32_t foundLength = 0;
    uint32_t whole = 0;
    if (!locateSubHeader(unit, type, "payloadedRemoveSubHeader", &found, &foundLength, &whole)) {
        return 0;
    }
    // Only the sub-header the caller read may go: its body must be the one found.
    if (body != NULL && body != found) {
        HLOG(2, "payloadedRemoveSubHeader: sub-header %u at %p is not the newest of its type for APU %u (%p)\n", type,
             (void*)body, (unsigned)unit->number, (void*)unit);
        return 0;
    }
    ipq_header_info_t* info = (ipq_header_info_t*)(uintptr_t)apuGetAttribute(unit, IPQ_ATTR_HEADER_INFO);
    uint64_t length;
    uint8_t* payload = payloadOf(unit, &length);
    if (apuRemovePayload(unit, PAYLOAD_LAYER, (uint64_t)(found - payload), whole) != 1) {
        return 0;
    }
    info->subHeaderBytes -= whole;
    return 1;
}

int select_ipq_header_api(void* provider, unsigned count, va_list criteria)
{
    if (count != 2) {
        return 0;
    }
    const ipq_header_api_t* h = provider;
    uint32_t layer = va_arg(criteria, unsigned);
    uint32_t type = va_arg(criteria, unsigned);
    return layer == h->layer && type == h->layerType;
}

int init_ipq_header_api_provider(ipq_header_api_t* record)
{
    *record = (ipq_header_api_t){payloadedOpenHeader,     payloadedCopyHeaderBytes,
                                 payloadedCloseHeader,    payloadedOpenSubHeader,
                                 payloadedCloseSubHeader, payloadedReadHeaderBytes,
                                 payloadedReadSubHeader,  payloadedRemoveSubHeader,
                                 PAYLOAD_LAYER,           PAYLOAD_TYPE};
    logApiSetupCategory(IPQ_HEADER_CATEGORY, "ipqhdr", 4, 1, 0);
    logApiPrintf(0, 5, "ipq_header_api_provider %p initialized\n", (void*)record);
    return 0;
}

int uninit_ipq_header_api_provider(ipq_header_api_t* record)
{
    log_api_t* log = logApiGet();
    if (log != NULL) {
        log->setCategoryEnabled(IPQ_HEADER_CATEGORY, 0);
    }
    logApiPrintf(0, 5, "ipq_header_api_provider %p uninitialized\n", (void*)record);
    return 0;
}
