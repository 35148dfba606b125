#include "transport/src/ipq/controlChannel.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"

#define CLOG(level, ...) logApiPrintf(IPQ_CC_CATEGORY, level, __VA_ARGS__)
#define CC_DEFAULT_MAX_HANDSHAKES 10

static const char* const s_messageNames[3] = {"handshakeMessage_HELLO", "handshakeMessage_REPLY",
                                              "handshakeMessage_REPLY_ACK"};

const char* controlChannelStateName(ccStateId_t state)
{
    switch (state) {
    case CC_UNESTABLISHED:
        return "UNESTABLISHED";
    case CC_HANDSHAKE_WAIT_FOR_REPLY:
        return "HANDSHAKE_WAIT_FOR_REPLY";
    case CC_HANDSHAKE_WAIT_FOR_ACK:
        return "HANDSHAKE_WAIT_FOR_ACK";
    case CC_ESTABLISHED:
        return "ESTABLISHED";
    case CC_TERMINATED:
        return "TERMINATED";
    }
    return "?";
}

int controlChannelInit(controlChannel_t* channel, vessaFlow_t* flow, ccSend_t send, void* owner)
{
    if (channel == NULL || flow == NULL || send == NULL || flow->cc.protocol == NULL || flow->cc.header == NULL) {
        return 0;
    }
    *channel = (controlChannel_t){flow, CC_UNESTABLISHED, 0, CC_DEFAULT_MAX_HANDSHAKES, 0, 0, 0, send, owner};
    // The answering end signs its reply with this secret before it starts a handshake of its own.
    while (flow->cc.ownSecret == 0) {
        flow->cc.ownSecret = boostrapped_osif.core_rand();
    }
    flow->cc.altOwnSecret = flow->cc.ownSecret;
    return 1;
}

static void generate(controlChannel_t* channel, uint32_t kind)
{
    CLOG(5, "flow %p [%s], gen HS %s...\n", (void*)channel->flow, controlChannelStateName(channel->state),
         s_messageNames[kind]);
    apu_t* unit = channel->flow->cc.protocol->createHandshake(channel->flow, kind);
    if (unit == NULL) {
        CLOG(2, "flow %p, failed to create handshake %s\n", (void*)channel->flow, s_messageNames[kind]);
        return;
    }
    channel->handshakeTransmissions++;
    channel->send(channel->owner, unit);
}

int controlChannelInitiateHandshake(controlChannel_t* channel, uint64_t retries)
{
    uint32_t secret = 0;
    while (secret == 0) {
        secret = boostrapped_osif.core_rand();
    }
    channel->flow->cc.ownSecret = secret;
    channel->flow->cc.altOwnSecret = secret;
    channel->handshakeTransmissions = 0;
    channel->maxHandshakeTransmissions = retries != 0 ? retries + 1 : CC_DEFAULT_MAX_HANDSHAKES;
    channel->flags &= 0xF000u;
    if (channel->state != CC_UNESTABLISHED) {
        CLOG(2, "flow %p [%s], fsm_logBadTriggerCommand TX_HANDSHAKE\n", (void*)channel->flow,
             controlChannelStateName(channel->state));
        return 0;
    }
    channel->state = CC_HANDSHAKE_WAIT_FOR_REPLY;
    generate(channel, 0);
    return 1;
}

void controlChannelHandshakeTimeout(controlChannel_t* channel)
{
    if (channel->state != CC_HANDSHAKE_WAIT_FOR_REPLY && channel->state != CC_HANDSHAKE_WAIT_FOR_ACK) {
        return;
    }
    if (channel->maxHandshakeTransmissions != 0 &&
        channel->handshakeTransmissions >= channel->maxHandshakeTransmissions) {
        channel->flags |= CC_FLAG_TIMED_OUT;
        CLOG(3, "flow %p, reached the maximum number of handshake retransmissions!\n", (void*)channel->flow);
        channel->state = CC_UNESTABLISHED;
        return;
    }
    generate(channel, channel->state == CC_HANDSHAKE_WAIT_FOR_REPLY ? 0 : 1);
}

/* Parses a verified message; an unparseable one is dropped and counted, the state kept. */
static int accept(controlChannel_t* channel, apu_t* unit)
{
    if (!channel->flow->cc.protocol->parseHandshake(channel->flow, unit, NULL, NULL)) {
        channel->droppedMessages++;
        CLOG(3, "flow %p [%s], dropped a handshake that cannot be parsed\n", (void*)channel->flow,
             controlChannelStateName(channel->state));
        return 0;
    }
    channel->handshakeTransmissions = 0;
    return 1;
}

static void reject(controlChannel_t* channel, uint32_t kind)
{
    channel->rejectedMessages++;
    CLOG(2, "flow %p [%s], fsm_logBadEventApu %s\n", (void*)channel->flow, controlChannelStateName(channel->state),
         s_messageNames[kind]);
}

static void onUnestablished(controlChannel_t* channel, apu_t* unit, uint32_t kind)
{
    if (kind != 0) {
        reject(channel, kind);
        return;
    }
    if (accept(channel, unit)) {
        channel->state = CC_HANDSHAKE_WAIT_FOR_ACK;
        generate(channel, 1);
    }
}

static void onWaitForReply(controlChannel_t* channel, apu_t* unit, uint32_t kind)
{
    if (kind == 2) {
        reject(channel, kind);
        return;
    }
    if (!accept(channel, unit)) {
        return;
    }
    if (kind == 0) {
        channel->state = CC_HANDSHAKE_WAIT_FOR_ACK;
        generate(channel, 1);
        return;
    }
    channel->state = CC_ESTABLISHED;
    generate(channel, 2);
}

static void onWaitForAck(controlChannel_t* channel, apu_t* unit, uint32_t kind)
{
    if (kind == 0) {
        reject(channel, kind);
        return;
    }
    if (!accept(channel, unit)) {
        return;
    }
    channel->state = CC_ESTABLISHED;
    if (kind == 1) {
        generate(channel, 2);
    }
}

static void onEstablished(controlChannel_t* channel, apu_t* unit, uint32_t kind)
{
    (void)unit;
    // A repeated reply means our acknowledgement was lost; a repeated acknowledgement needs nothing.
    if (kind == 1) {
        generate(channel, 2);
    } else if (kind == 0) {
        reject(channel, kind);
    }
}

int controlChannelConsumeApu(controlChannel_t* channel, apu_t* unit)
{
    uint32_t kind = 0;
    int mismatch = 0;
    if (!channel->flow->cc.protocol->isHandshake(channel->flow, unit, &kind, &mismatch)) {
        return 0;
    }
    if (mismatch) {
        channel->droppedMessages++;
        CLOG(3, "flow %p [%s], dropped %s signed with another secret\n", (void*)channel->flow,
             controlChannelStateName(channel->state), s_messageNames[kind]);
    } else {
        switch (channel->state) {
        case CC_UNESTABLISHED:
            onUnestablished(channel, unit, kind);
            break;
        case CC_HANDSHAKE_WAIT_FOR_REPLY:
            onWaitForReply(channel, unit, kind);
            break;
        case CC_HANDSHAKE_WAIT_FOR_ACK:
            onWaitForAck(channel, unit, kind);
            break;
        case CC_ESTABLISHED:
            onEstablished(channel, unit, kind);
            break;
        case CC_TERMINATED:
            reject(channel, kind);
            break;
        }
    }
    apuFree(unit);
    return 1;
}

void controlChannelDelete(struct flowContext* flow)
{
    (void)flow;
}
