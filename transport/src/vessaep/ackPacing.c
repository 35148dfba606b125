#include "transport/src/vessaep/ackPacing.h"

static int32_t serialDiff(uint32_t a, uint32_t b)
{
    return (int32_t)(a - b);
}

uint32_t ackWindowFor(uint32_t ibmStart, uint32_t ibmEnd)
{
    int64_t free = (int64_t)ACK_INGRESS_BUFFER_BYTES - (int64_t)serialDiff(ibmEnd, ibmStart);
    if (free <= 0) {
        return 0;
    }
    uint64_t window = (uint64_t)free >> ACK_WINDOW_SCALE;
    return window > 65535u ? 65535u : (uint32_t)window;
}

uint32_t ackEgressDecision(const ackState_t* state, int onIngress, int ackMoved, int hasPayload)
{
    if (!state->ready) {
        return 0;
    }
    uint32_t flags;
    int32_t diff = serialDiff(state->ackNum, state->ackSent);
    if (diff > 0) {
        flags = (state->ackTimerArmed && (uint32_t)diff <= ACK_DELAY_SEGMENTS * state->mss)
                    ? ACK_FLAG_IN_SEGMENT
                    : ACK_FLAG_IN_SEGMENT | ACK_FLAG_UNIT_WHEN_IDLE;
    } else if (diff == 0 && state->window > state->windowSent && !state->ackTimerArmed) {
        flags = ACK_FLAG_IN_SEGMENT | ACK_FLAG_UNIT_WHEN_IDLE;
    } else {
        flags = ACK_FLAG_IN_SEGMENT;
    }
    if (onIngress && !ackMoved && hasPayload) {
        flags |= ACK_FLAG_UNIT_NOW;
    }
    return flags;
}

void sackBlockUpdate(sackBlock_t* block, uint32_t ackNum, uint32_t flags, uint32_t seq, uint32_t end)
{
    int now = (flags & ACK_FLAG_UNIT_NOW) != 0;
    if (block->valid && serialDiff(ackNum, block->right) > 0) {
        block->valid = 0;
        block->left = block->right = 0;
    } else if (block->valid) {
        if (now) {
            if (seq == block->right) {
                block->right = end;
            } else if (serialDiff(seq, block->left) > 0) {
                block->left = seq;
                block->right = end;
            }
        }
        return;
    }
    if (now) {
        block->valid = 1;
        block->left = seq;
        block->right = end;
    }
}
