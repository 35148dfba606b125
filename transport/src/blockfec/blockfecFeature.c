#include "transport/src/blockfec/blockfecFeature.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"

#include <string.h>

#define BLOG(level, ...) logApiPrintf(BLOCKFEC_CATEGORY, level, __VA_ARGS__)

static uint32_t m_fec_configured_tlr = BLOCKFEC_DEFAULT_TLR;
static uint32_t m_operatingMode = FEC_MODE_PROTECT;

void set_global_tlr(uint32_t tlr)
{
    m_fec_configured_tlr = tlr;
    BLOG(5, "%s global TLR set to %d\n", __func__, (int)tlr);
}

uint32_t get_global_tlr(void)
{
    return m_fec_configured_tlr;
}

void set_global_fecOperatingMode(uint32_t mode)
{
    m_operatingMode = mode;
    BLOG(5, "%s global fec oper mode set to %d\n", __func__, (int)mode);
}

uint32_t get_global_fecOperatingMode(void)
{
    return m_operatingMode;
}

void blockfecUpdateLossPicture(fecEncoder_t* encoder, uint16_t networkLoss, uint16_t burstLoss)
{
    encoder->percentNetworkLoss = networkLoss;
    encoder->burstLoss = burstLoss;
    /* A report can carry more burst than network loss; the random part then is none, not a wrap
     * to four billion that would ask for full redundancy. */
    encoder->randomLoss = burstLoss < networkLoss ? (uint32_t)(networkLoss - burstLoss) : 0;
    if ((uint32_t)burstLoss * 10 > (uint32_t)networkLoss * 8) {
        encoder->bursty = 1;
    } else if ((uint32_t)burstLoss * 10 < (uint32_t)networkLoss * 2) {
        encoder->bursty = 0;
    }
}

/* ---- units between the sessions and the pipeline ---- */

static blockfecInstance_t* ownerOf(void* owner)
{
    return owner;
}

static vessaFlow_t* wireOf(blockfecInstance_t* instance)
{
    return instance->context->flow->wire;
}

static void putBlock(blockfec_header_t* header, uint32_t block)
{
    header->block[0] = (uint8_t)(block >> 16);
    header->block[1] = (uint8_t)(block >> 8);
    header->block[2] = (uint8_t)block;
}

static uint32_t getBlock(const blockfec_header_t* header)
{
    return ((uint32_t)header->block[0] << 16) | ((uint32_t)header->block[1] << 8) | header->block[2];
}

static blockfec_header_t* attachHeader(apu_t* unit, const fecUnit_t* fu)
{
    blockfec_header_t* header = (blockfec_header_t*)(uintptr_t)apuCreateAttribute(unit, IPQ_ATTR_BLOCKFEC);
    if (header == NULL) {
        return NULL;
    }
    memset(header, 0, sizeof(*header));
    putBlock(header, fu->block);
    header->flags = fu->kind;
    header->payloadLength = fu->length;
    header->index = fu->indexByte;
    memcpy(&header->shortBase, &fu->baseWord, sizeof(header->shortBase));
    if (fu->kind == FEC_KIND_PARITY) {
        uint8_t word[4] = {fu->code.k, fu->code.m, fu->code.family, (uint8_t)(fu->parityIndex & FEC_INDEX_MASK)};
        memcpy(&header->repair, word, sizeof(word));
    }
    return header;
}

/* A unit of the flow with bytes in its payload layer; null when it cannot be made. */
static apu_t* unitFromBytes(vessaFlow_t* wire, const uint8_t* bytes, uint32_t length)
{
    apu_t* unit = createFlowApu(wire);
    if (unit == NULL) {
        return NULL;
    }
    uint64_t size = 0;
    if (length > 0 && apuInsertPayload(unit, 6, 0, length) != 1) {
        apuFree(unit);
        return NULL;
    }
    uint8_t* payload = apuGetPayload(unit, 6, NULL, &size);
    if (length > 0) {
        memcpy(payload, bytes, length);
    }
    return unit;
}

static void encoderSend(void* owner, const fecUnit_t* fu, void* carrier)
{
    blockfecInstance_t* instance = ownerOf(owner);
    apu_t* unit = carrier;
    if (unit == NULL) {
        vessaFlow_t* wire = wireOf(instance);
        unit = unitFromBytes(wire, fu->payload, fu->payloadSize);
        if (unit == NULL) {
            BLOG(2, "new_fec_apu was null %s\n", "fecEncGenFEC");
            return;
        }
        wire->cc.header->openHeader(wire, unit);
    }
    if (attachHeader(unit, fu) == NULL) {
        BLOG(2, "flow %p, failed to attach the FEC header to apu %p, sent unprotected\n",
             (void*)instance->context->flow, (void*)unit);
    }
    pipelineAdvanceApuEgress(instance->context, unit);
}

static void decoderDeliver(void* owner, const fecUnit_t* fu, void* carrier)
{
    blockfecInstance_t* instance = ownerOf(owner);
    apu_t* unit = carrier;
    if (unit == NULL) {
        vessaFlow_t* wire = wireOf(instance);
        unit = unitFromBytes(wire, fu->payload, fu->length);
        uint8_t base[2];
        memcpy(base, &fu->baseWord, sizeof(base));
        if (unit == NULL || !wire->cc.header->readHeaderBytes(wire, unit, 1, base, 1, NULL)) {
            BLOG(2, "flow %p, restored unit of block %u index %u could not be rebuilt\n",
                 (void*)instance->context->flow, (unsigned)fu->block, (unsigned)(fu->indexByte & FEC_INDEX_MASK));
            if (unit != NULL) {
                apuFree(unit);
            }
            return;
        }
    }
    pipelineAdvanceApuIngress(instance->context, unit);
}

static void dropUnit(void* owner, void* carrier)
{
    (void)owner;
    apuFree(carrier);
}

static void armEncoder(void* owner, uint32_t ms)
{
    blockfecInstance_t* i = ownerOf(owner);
    pipelineArmTimer(i->context, i->encoderTimer, FLOW_EGRESS, ms, 1, 0);
}

static void disarmEncoder(void* owner)
{
    blockfecInstance_t* i = ownerOf(owner);
    pipelineDisarmTimer(i->context, i->encoderTimer);
}

static void armDecoder(void* owner, uint32_t ms)
{
    blockfecInstance_t* i = ownerOf(owner);
    pipelineArmTimer(i->context, i->decoderTimer, FLOW_INGRESS, ms, 1, 0);
}

static void disarmDecoder(void* owner)
{
    blockfecInstance_t* i = ownerOf(owner);
    pipelineDisarmTimer(i->context, i->decoderTimer);
}

static void countEgress(void* owner, uint32_t event, uint32_t bytes)
{
    flowContext_t* flow = ownerOf(owner)->context->flow;
    if (flow->stats != NULL) {
        flow->stats->countEgressPacket(flow->statistics, STATS_FEATURE_BLOCKFEC, bytes, event);
    }
}

static void countIngress(void* owner, uint32_t event, uint32_t bytes)
{
    flowContext_t* flow = ownerOf(owner)->context->flow;
    if (flow->stats != NULL) {
        flow->stats->countIngressPacket(flow->statistics, STATS_FEATURE_BLOCKFEC, bytes, event);
    }
}

static const fecSessionOps_t s_encoderOps = {encoderSend, NULL, dropUnit, armEncoder, disarmEncoder, countEgress};
static const fecSessionOps_t s_decoderOps = {NULL, decoderDeliver, dropUnit, armDecoder, disarmDecoder, countIngress};

/* ---- hooks ---- */

static void fecDefaultSettings(blockfecInstance_t* instance, flowContext_t* flow)
{
    fecEncoder_t* e = instance->encoder;
    fecDecoder_t* d = instance->decoder;
    e->tlr = m_fec_configured_tlr;
    e->redundancyLimitM = 0;
    e->redundancyLimitPercent = 100;
    e->latencyTimeout = BLOCKFEC_ENCODER_LATENCY_MS;
    e->channelType = 0;
    e->forceCode = 0;
    e->operatingMode = m_operatingMode;
    d->orderingProtection = 1;
    d->latencyTimeout = BLOCKFEC_DECODER_LATENCY_MS;
    if (flow->statistics != NULL) {
        blockfecUpdateLossPicture(e, flow->statistics->latestPeerReport.networkLoss,
                                  flow->statistics->latestPeerReport.burstLoss);
    }
    BLOG(5, "%s tlr :%d\n", __func__, (int)e->tlr);
    BLOG(5, "%s redundancy_limit_m:%d\n", __func__, (int)e->redundancyLimitM);
    BLOG(5, "%s redundancy_limit_percent:%d\n", __func__, (int)e->redundancyLimitPercent);
    BLOG(5, "%s encoder latency_timeout :%d\n", __func__, (int)e->latencyTimeout);
    BLOG(5, "%s channel_type:%d\n", __func__, (int)e->channelType);
    BLOG(5, "%s force Code:%d\n", __func__, (int)e->forceCode);
    BLOG(5, "%s fec operating mode:%d\n", __func__, (int)e->operatingMode);
    BLOG(5, "%s ordering_protection_enabled:%d\n", __func__, (int)d->orderingProtection);
    BLOG(5, "%s decoder latency_timeout :%d\n", __func__, (int)d->latencyTimeout);
    BLOG(5, "%s percent_network_loss :%d\n", __func__, (int)e->percentNetworkLoss);
    instance->state = 1;
}

static void destroyInstance(eventContext_t* context, blockfecInstance_t* instance)
{
    instance->context = context;
    fecEncDeleteSession(instance->encoder);
    fecDecDeleteSession(instance->decoder);
    if (instance->group != NULL) {
        pipelineDestroyTimerGroup(context, instance->group);
    }
    boostrapped_osif.core_free(instance);
}

static void* fecInit(eventContext_t* context)
{
    blockfecInstance_t* instance = boostrapped_osif.core_malloc(sizeof(*instance));
    if (instance == NULL) {
        return NULL;
    }
    memset(instance, 0, sizeof(*instance));
    instance->context = context;
    if (fecEncNewSession(&instance->encoder, &s_encoderOps, instance) != FEC_OK) {
        BLOG(2, "fec: %s fec_enc_new_session failed\n", "initializeSession");
    }
    if (fecDecNewSession(&instance->decoder, &s_decoderOps, instance) != FEC_OK) {
        BLOG(2, "fec: %s fec_dec_new_session failed\n", "initializeSession");
    }
    if (instance->encoder == NULL || instance->decoder == NULL) {
        destroyInstance(context, instance);
        return NULL;
    }
    fecDefaultSettings(instance, context->flow);
    instance->group = pipelineCreateTimerGroup(context, TIMER_UNIT_MILLISECONDS);
    if (instance->group == NULL) {
        BLOG(2, "flow %p, %s failed to create blockfec timer group!\n", (void*)context->flow, "fecInit");
        destroyInstance(context, instance);
        return NULL;
    }
    instance->decoderTimer = pipelineCreateTimer(context, instance->group, 0);
    BLOG(5, "flow %p, created ingress timer %p\n", (void*)context->flow, (void*)instance->decoderTimer);
    instance->encoderTimer = pipelineCreateTimer(context, instance->group, 0);
    BLOG(5, "flow %p, created egress timer %p\n", (void*)context->flow, (void*)instance->encoderTimer);
    if (instance->encoderTimer == NULL || instance->decoderTimer == NULL) {
        BLOG(2, "flow %p, %s failed to create blockfec rtt_thresh_timer!\n", (void*)context->flow, "fecInit");
        destroyInstance(context, instance);
        return NULL;
    }
    return instance;
}

static void destroy_feature_fec(eventContext_t* context)
{
    blockfecInstance_t* instance = context->current->data;
    BLOG(5, "flow %p, destroy_feature_fec() fec context %p\n", (void*)context->flow, (void*)instance);
    if (instance != NULL) {
        destroyInstance(context, instance);
        context->current->data = NULL;
    }
}

/* The unit's bytes as the codec protects them: payload with the sub-headers of the features
 * before this one, and the base word that tells how many of its bytes those are. */
static fecUnit_t* protectedBytes(vessaFlow_t* wire, apu_t* unit)
{
    uint64_t length = 0;
    uint8_t* payload = apuGetPayload(unit, 6, NULL, &length);
    uint8_t base[2] = {0, 2};
    if (!wire->cc.header->copyHeaderBytes(wire, unit, base, 1, NULL)) {
        BLOG(2, "flow %p, writeIpqHeader failed to copy the the base header's header!\n", (void*)wire);
    }
    uint16_t word;
    memcpy(&word, base, sizeof(word));
    return payload != NULL || length == 0 ? fecUnitBorrowData(0, 0, word, payload, (uint32_t)length) : NULL;
}

static int blockfecEgress(eventContext_t* context, apu_t* unit)
{
    blockfecInstance_t* instance = context->current->data;
    flowContext_t* flow = context->flow;
    if (flow->stats != NULL) {
        flow->stats->countEgressPacket(flow->statistics, STATS_FEATURE_BLOCKFEC, 0, 0);
    }
    if (instance == NULL) {
        /* Logged as a failure, but the unit is not the one to pay for it: it goes on unprotected. */
        BLOG(5, "dispatch_fec_egress() passthrough: direction %d\n", (int)context->direction);
        BLOG(2, "Flow %p, blockfecEgressRxTrigger failure for apu %p!\n", (void*)flow, (void*)unit);
        pipelineAdvanceApuEgress(context, unit);
        return 1;
    }
    instance->context = context;
    if (flow->statistics != NULL) {
        blockfecUpdateLossPicture(instance->encoder, flow->statistics->latestPeerReport.networkLoss,
                                  flow->statistics->latestPeerReport.burstLoss);
    }
    if (!apuSerializeAttributes(flow->wire, unit)) {
        BLOG(0, "flow %p, failed to apuSerializeAttributes %p\n", (void*)flow, (void*)unit);
    }
    fecUnit_t* fu = protectedBytes(flow->wire, unit);
    if (fu == NULL) {
        /* Too big or no memory: the unit still goes, only unprotected. */
        BLOG(2, "flow %p, apu %p cannot be protected, sent as it is\n", (void*)flow, (void*)unit);
        pipelineAdvanceApuEgress(context, unit);
        return 1;
    }
    countEgress(instance, STATS_EVENT_PROTECTED, fecUnitGetSize(fu, 1));
    fecEncEncode(instance->encoder, fu, unit);
    return 1;
}

/* The received unit's FEC header as a codec record; null for a unit to pass on unchanged. */
static fecUnit_t* receivedUnit(flowContext_t* flow, apu_t* unit)
{
    uint64_t value = 0;
    if (!apuDeserializeAttribute(flow->wire, unit, IPQ_ATTR_BLOCKFEC, 0, &value) || value == 0) {
        return NULL;
    }
    blockfec_header_t header = *(const blockfec_header_t*)(uintptr_t)value;
    apuFreeAttribute(unit, IPQ_ATTR_BLOCKFEC);
    uint64_t length = 0;
    uint8_t* payload = apuGetPayload(unit, 6, NULL, &length);
    uint32_t kind = header.flags & 3u;
    if (kind == FEC_KIND_DATA && header.payloadLength != length) {
        BLOG(3, "flow %p, FEC header length %u of apu %p differs from its %u payload bytes, passed on unprotected\n",
             (void*)flow, (unsigned)header.payloadLength, (void*)unit, (unsigned)length);
        return NULL;
    }
    uint16_t word = 0;
    if (kind == FEC_KIND_DATA) {
        uint8_t base[2] = {0, 2};
        flow->wire->cc.header->copyHeaderBytes(flow->wire, unit, base, 1, NULL);
        memcpy(&word, base, sizeof(word));
    } else {
        memcpy(&word, &header.shortBase, sizeof(word));
    }
    fecUnit_t* fu = fecUnitBorrowData(getBlock(&header), header.index, word, payload, (uint32_t)length);
    if (fu == NULL) {
        return NULL;
    }
    fu->kind = (uint8_t)kind;
    fu->length = header.payloadLength;
    if (kind == FEC_KIND_PARITY) {
        uint8_t code[4];
        memcpy(code, &header.repair, sizeof(code));
        fu->code.k = code[0];
        fu->code.m = code[1];
        fu->code.family = code[2];
        fu->parityIndex = code[3] & FEC_INDEX_MASK;
    }
    return fu;
}

static int blockfecIngress(eventContext_t* context, apu_t* unit)
{
    blockfecInstance_t* instance = context->current->data;
    flowContext_t* flow = context->flow;
    if (flow->stats != NULL) {
        flow->stats->countIngressPacket(flow->statistics, STATS_FEATURE_BLOCKFEC, 0, 0);
    }
    fecUnit_t* fu = instance != NULL ? receivedUnit(flow, unit) : NULL;
    if (fu == NULL) {
        pipelineAdvanceApuIngress(context, unit);
        return 1;
    }
    instance->context = context;
    fecDecDecode(instance->decoder, fu, unit);
    return 1;
}

static int blockfecDisconnect(eventContext_t* context, void* input, void* output)
{
    (void)input;
    (void)output;
    blockfecInstance_t* instance = context->current->data;
    BLOG(5, "flow %p, blockfec_disconnect_event!\n", (void*)context->flow);
    if (instance == NULL) {
        return 1;
    }
    instance->context = context;
    fecEncFlush(instance->encoder, FEC_FLUSH_DISCARD);
    return 1;
}

static int blockfecHandleTimerCallbacks(eventContext_t* context, void* input, void* output)
{
    (void)output;
    blockfecInstance_t* instance = context->current->data;
    pipelineTimer_t* record = input;
    if (instance == NULL) {
        return 1;
    }
    instance->context = context;
    if (record == instance->encoderTimer) {
        fecEncFlush(instance->encoder, FEC_FLUSH_CLOSE);
    } else if (record == instance->decoderTimer) {
        fecDecFlush(instance->decoder, FEC_FLUSH_CLOSE);
    } else {
        BLOG(2, "flow %p, pipeline_timer %p is unsupported!\n", (void*)context->flow, (void*)record);
    }
    return 1;
}

static int blockfecIoctl(eventContext_t* context, void* input, void* output)
{
    (void)context;
    (void)input;
    featureIoctl_t* query = output;
    if (query != NULL && query->id == FEATURE_IOCTL_MTU) {
        query->value += BLOCKFEC_HEADER_OVERHEAD;
    }
    return 1;
}

static int classInit(featureClass_t* featureClass)
{
    (void)featureClass;
    logApiSetupCategory(BLOCKFEC_CATEGORY, "BLKFEC", 5, 1, 0);
    blockFecRegisterGlobalConfig();
    blockFecRegisterFlowConfig();
    blockFecRegisterGlobalStats();
    blockFecRegisterFlowStats();
    return 0;
}

int init_blockfec_feature_t(featureClass_t* featureClass)
{
    featureClass->publicId = BLOCKFEC_PUBLIC_ID;
    featureClass->flags = BLOCKFEC_CLASS_FLAGS;
    featureClass->classInit = classInit;
    featureClass->construct = fecInit;
    featureClass->destruct = destroy_feature_fec;
    featureClass->egress = blockfecEgress;
    featureClass->ingress = blockfecIngress;
    featureClass->disconnect = blockfecDisconnect;
    featureClass->timer = blockfecHandleTimerCallbacks;
    featureClass->ioctl = blockfecIoctl;
    logApiPrintf(BLOCKFEC_CATEGORY, 5, "feature 'blockfec_feature' class %p initialized\n", (void*)featureClass);
    return 0;
}
