/*
 * Splits a flow into blocks of up to ten data units, adds XOR parity when a block closes, and at
 * the other end restores missing units and passes data on in order. Each entry point that changes
 * a session takes its lock, works through static helpers that expect it held, and hands units out
 * through the owner's callbacks. The encoder sends a data unit at once and keeps only a copy for
 * the parity. The decoder holds units in two slots, for the current block and the one before it,
 * and first adds a unit, then tries recovery, then flushes in order.
 */
#include "transport/src/blockfec/fecSession.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"
#include "transport/src/stats/statsApi.h"

#include <stdatomic.h>
#include <string.h>

#define FLOG(level, ...) logApiPrintf(BLOCKFEC_CATEGORY, level, __VA_ARGS__)

// Shared by the encoders of the whole process, while a session lock covers only its own session,
// so concurrent closes on different flows can meet here and the fields have to be atomic.
static _Atomic uint64_t g_protectedBlocks, g_protectedData, g_parity, g_passthrough;
static _Atomic uint32_t g_lastK, g_lastM, g_lastRandomLoss;

void fecEncGetCounters(fecEncCounters_t* counters)
{
    if (counters == NULL) {
        return;
    }
    counters->protectedBlocks = atomic_load_explicit(&g_protectedBlocks, memory_order_relaxed);
    counters->protectedData = atomic_load_explicit(&g_protectedData, memory_order_relaxed);
    counters->parity = atomic_load_explicit(&g_parity, memory_order_relaxed);
    counters->passthrough = atomic_load_explicit(&g_passthrough, memory_order_relaxed);
    counters->lastK = atomic_load_explicit(&g_lastK, memory_order_relaxed);
    counters->lastM = atomic_load_explicit(&g_lastM, memory_order_relaxed);
    counters->lastRandomLoss = atomic_load_explicit(&g_lastRandomLoss, memory_order_relaxed);
}

static void* zeroedAlloc(size_t size)
{
    void* p = boostrapped_osif.core_malloc(size);
    if (p != NULL) {
        memset(p, 0, size);
    }
    return p;
}

static int createLock(coreLock_t** lock)
{
    return boostrapped_osif.core_lock_create("blockfec", 0, 0, lock) == 0 ? FEC_OK : FEC_ERROR;
}

/* A zeroed session of size bytes with its lock made into *lock; NULL (nothing left allocated) when
 * either fails. */
static void* newSessionState(size_t size, coreLock_t** lock)
{
    void* p = zeroedAlloc(size);
    if (p != NULL && createLock(lock) != FEC_OK) {
        boostrapped_osif.core_free(p);
        p = NULL;
    }
    return p;
}

static void lockSession(coreLock_t* lock)
{
    boostrapped_osif.core_lock_lock(lock, 0);
}

static void unlockSession(coreLock_t* lock)
{
    boostrapped_osif.core_lock_unlock(lock);
}

// Null stands for a carrier that never existed (restored unit, empty slot) or was already handed
// on, so callers can pass whatever a slot holds without dropping anything twice.
static void dropCarrier(const fecSessionOps_t* ops, void* owner, void* carrier)
{
    if (carrier != NULL) {
        ops->drop(owner, carrier);
    }
}

/* ---- encoder ---- */

int fecEncNewSession(fecEncoder_t** session, const fecSessionOps_t* ops, void* owner)
{
    coreLock_t* lock = NULL;
    fecEncoder_t* s = newSessionState(sizeof(*s), &lock);
    if (s == NULL) {
        return FEC_ERROR;
    }
    s->lock = lock;
    s->ops = ops;
    s->owner = owner;
    s->operatingMode = FEC_MODE_PROTECT;
    // 100 switches the percentage cap off, as fecEncParityFor applies it only below 100. The loss
    // settings stay zero, and encMayOpenBlock needs tlr < percentNetworkLoss, so a new session
    // sends everything outside a block until a loss figure is set.
    s->redundancyLimitPercent = 100;
    *session = s;
    return FEC_OK;
}

// Frees the kept copies and resets dataCount and nextIndex together, which keeps a unit's index on
// the wire equal to its position in data[]. The parity equations depend on that match. The block
// number is left alone; encClose advances it.
static void encDiscard(fecEncoder_t* s)
{
    for (uint32_t i = 0; i < s->dataCount; ++i) {
        fecUnitFree(s->data[i]);
        s->data[i] = NULL;
    }
    s->dataCount = 0;
    s->nextIndex = 0;
}

// The caller must make sure no other thread still uses the session or waits for its lock, because
// the lock is destroyed right after it is released. The timer is disarmed first, and the memory
// goes last because it holds the lock pointer.
void fecEncDeleteSession(fecEncoder_t* session)
{
    if (session == NULL) {
        return;
    }
    lockSession(session->lock);
    session->ops->disarmTimer(session->owner);
    encDiscard(session);
    unlockSession(session->lock);
    boostrapped_osif.core_lock_cleanup(session->lock);
    boostrapped_osif.core_free(session);
}

// Narrows the optimizer's answer step by step and works on the loss figures saved when the block
// opened, not on the live ones. It takes no lock itself; encClose calls it with the lock held. A
// result of 0 means the block closes without parity.
unsigned fecEncParityFor(const fecEncoder_t* s, unsigned k)
{
    unsigned m = 0;
    int rc = fecEncOptimize(s->blockRandomLoss, s->blockTlr, k, &m);
    if (rc != FEC_OK) {
        FLOG(2, "OPTIMIZER returned error condition %d using codes k:%d m:%d\n", rc, (int)k, (int)m);
    }
    if (m > k) {
        m = k;
    }
    // Works as a switch, not as a number: any non-zero limit brings the parity down to one unit at
    // most, so a limit of 3 also gives 1.
    if (s->redundancyLimitM != 0) {
        m = m > 0 ? 1 : 0;
    }
    if (s->redundancyLimitPercent < 100) {
        // Integer division rounds down. With a limit of 25, a block of 10 may have 250 / 100 = 2
        // parity units, while a block of 3 gets 75 / 100 = 0 and so goes without.
        unsigned cap = k * s->redundancyLimitPercent / 100u;
        if (m > cap) {
            m = cap;
        }
    }
    return m;
}

/* Closes the open block: parity out, data copies freed, the next block begins. */
static void encClose(fecEncoder_t* s)
{
    // Comes before the empty check, so a close request with no open block still stops the timer.
    // Such a close leaves the block number unchanged.
    s->ops->disarmTimer(s->owner);
    if (s->dataCount == 0) {
        return;
    }
    unsigned k = s->dataCount;
    unsigned m = fecEncParityFor(s, k);
    atomic_store_explicit(&g_lastK, k, memory_order_relaxed);
    atomic_store_explicit(&g_lastM, m, memory_order_relaxed);
    atomic_store_explicit(&g_lastRandomLoss, s->blockRandomLoss, memory_order_relaxed);
    if (m > 0) {
        atomic_fetch_add_explicit(&g_protectedBlocks, 1, memory_order_relaxed);
        atomic_fetch_add_explicit(&g_protectedData, k, memory_order_relaxed);
        atomic_fetch_add_explicit(&g_parity, m, memory_order_relaxed);
        fecCode_t code = {FEC_FAMILY_RANDOM, (uint8_t)k, (uint8_t)m};
        fecUnit_t* parity[FEC_MAX_M] = {NULL};
        s->code = code;
        // Has to run before encDiscard, since the parity is computed from the kept copies, and
        // before the block number moves on, since the parity must name the block it protects.
        if (fecBlockGenerateParity(&code, s->block, s->data, parity) >= 0) {
            for (unsigned j = 0; j < m; ++j) {
                if (parity[j] == NULL) {
                    continue;
                }
                // Parity has no carrier, so null is passed. The record remains the session's after
                // the callback and is freed here once its size has been counted.
                s->ops->send(s->owner, parity[j], NULL);
                s->ops->count(s->owner, STATS_EVENT_REDUNDANT, fecUnitGetSize(parity[j], 1));
                fecUnitFree(parity[j]);
            }
        }
    }
    encDiscard(s);
    // Advances even when the block got no parity, so the next unit starts a new block at index 0.
    // The mask wraps the number back to 0 after the highest one.
    s->block = (s->block + 1u) & FEC_BLOCK_MASK;
}

int fecEncFlush(fecEncoder_t* session, uint32_t flags)
{
    if (flags != FEC_FLUSH_DISCARD && flags != FEC_FLUSH_CLOSE) {
        FLOG(2, "fecEncAsmFlush() unsupported flags!!!\n");
        return FEC_BAD_FLAGS;
    }
    lockSession(session->lock);
    if (flags == FEC_FLUSH_CLOSE) {
        encClose(session);
    } else {
        session->ops->disarmTimer(session->owner);
        encDiscard(session);
    }
    unlockSession(session->lock);
    return FEC_OK;
}

// Asked only when no block is open: a block that has begun keeps taking units even if the loss
// falls meanwhile. The comparison is strict, so a loss equal to the target opens nothing.
static int encMayOpenBlock(const fecEncoder_t* s)
{
    return s->operatingMode != 2 && s->operatingMode != 3 && s->tlr < s->percentNetworkLoss && !s->bursty;
}

/* Sends a unit unprotected (outside any block) and ends the encode call that holds the session. */
static int encSendOutsideBlock(fecEncoder_t* s, fecUnit_t* unit, void* carrier)
{
    // Keeps bit 7, which belongs to the caller, and replaces the index with the outside-block
    // mark. On receipt that mark makes the decoder close its blocks and pass the unit straight on.
    unit->indexByte = (uint8_t)((unit->indexByte & 0x80u) | FEC_INDEX_OUTSIDE_BLOCK);
    unit->block = s->block;
    s->ops->send(s->owner, unit, carrier);
    fecUnitFree(unit);
    // Releases the lock that fecEncEncode took, so the caller must return at once and not touch
    // the session again.
    unlockSession(s->lock);
    return FEC_OK;
}

// Takes ownership of unit and carrier on every path. A unit is sent without waiting for its block
// to fill; only the parity comes later, when the tenth unit or a flush closes the block.
int fecEncEncode(fecEncoder_t* session, fecUnit_t* unit, void* carrier)
{
    fecEncoder_t* s = session;
    lockSession(s->lock);
    unit->kind = FEC_KIND_DATA;
    if (s->dataCount == 0 && !encMayOpenBlock(s)) {
        s->passthrough = 1;
        atomic_fetch_add_explicit(&g_passthrough, 1, memory_order_relaxed);
        return encSendOutsideBlock(s, unit, carrier);
    }
    // The block keeps the unit's bytes for its parity, past the carrier's send.
    fecUnit_t* kept = fecUnitKeep(unit);
    if (kept == NULL) {
        FLOG(2, "no memory to keep a unit of block %u: it goes outside the block, unprotected\n", (unsigned)s->block);
        return encSendOutsideBlock(s, unit, carrier);
    }
    unit = kept;
    // The first unit fixes the block's timeout and loss figures. Later units do not rearm the
    // timer, so the wait runs from the oldest unit, and a change of settings takes effect with the
    // next block.
    if (s->dataCount == 0) {
        s->ops->armTimer(s->owner, s->latencyTimeout);
        s->blockTlr = s->tlr;
        s->blockRandomLoss = s->randomLoss;
    }
    s->passthrough = 0;
    unit->block = s->block;
    unit->indexByte = (uint8_t)((unit->indexByte & 0x80u) | (s->nextIndex & FEC_INDEX_MASK));
    s->nextIndex = (uint8_t)((s->nextIndex + 1u) & FEC_INDEX_MASK);
    s->ops->send(s->owner, unit, carrier);
    // Stored only after the send, which gave the carrier away. What stays is the kept copy, needed
    // until encClose has built the parity.
    s->data[s->dataCount++] = unit;
    if (s->dataCount == FEC_MAX_K) {
        encClose(s);
    }
    unlockSession(s->lock);
    return FEC_OK;
}

/* ---- decoder ---- */

int fecDecNewSession(fecDecoder_t** session, const fecSessionOps_t* ops, void* owner)
{
    coreLock_t* lock = NULL;
    fecDecoder_t* s = newSessionState(sizeof(*s), &lock);
    if (s == NULL) {
        return FEC_ERROR;
    }
    s->lock = lock;
    s->ops = ops;
    s->owner = owner;
    s->orderingProtection = 1;
    *session = s;
    return FEC_OK;
}

// Looks the block up in a ring of eight entries. With create set, an unknown block takes over the
// entry made longest ago, so duplicates of that block are no longer recognised. Lookups without
// create leave the ring unchanged and may give NULL.
static fecDeliveredBlock_t* deliveredEntry(fecDecoder_t* s, uint32_t block, int create)
{
    for (unsigned i = 0; i < FEC_DUPLICATE_HISTORY; ++i) {
        if (s->delivered[i].valid && s->delivered[i].block == block) {
            return &s->delivered[i];
        }
    }
    if (!create) {
        return NULL;
    }
    fecDeliveredBlock_t* e = &s->delivered[s->deliveredNext];
    s->deliveredNext = (s->deliveredNext + 1u) % FEC_DUPLICATE_HISTORY;
    e->valid = 1;
    e->block = block;
    e->mask = 0;
    return e;
}

static int wasDelivered(fecDecoder_t* s, uint32_t block, unsigned index)
{
    const fecDeliveredBlock_t* e = deliveredEntry(s, block, 0);
    return e != NULL && index < 16 && (e->mask & (1u << index));
}

// Records the index before passing the unit on, so that a second copy is caught by wasDelivered
// even after the slot is gone. Index 3 sets mask bit 0x0008; the mask has 16 bits, hence the limit
// on the index.
static void deliver(fecDecoder_t* s, const fecUnit_t* unit, void* carrier)
{
    unsigned index = unit->indexByte & FEC_INDEX_MASK;
    if (!(unit->indexByte & FEC_INDEX_OUTSIDE_BLOCK) && index < 16) {
        deliveredEntry(s, unit->block, 1)->mask |= (uint16_t)(1u << index);
    }
    s->ops->deliver(s->owner, unit, carrier);
}

static void slotClear(fecDecoder_t* s, fecDecoderSlot_t* slot)
{
    for (unsigned i = 0; i < FEC_MAX_K; ++i) {
        fecUnitFree(slot->data[i]);
        // slotFlush sets a carrier to null once it is delivered, so only those never handed on are
        // dropped here. This keeps the promise that each carrier is given back once.
        dropCarrier(s->ops, s->owner, slot->carrier[i]);
    }
    for (unsigned j = 0; j < FEC_MAX_M; ++j) {
        fecUnitFree(slot->parity[j]);
    }
    memset(slot, 0, sizeof(*slot));
    // Zero is a valid index, so an empty slot needs -1. slotFlush then computes an end of
    // highestData + 1 = 0 and passes nothing on.
    slot->highestData = -1;
    slot->highestParity = -1;
}

// Also finds closed slots, so the caller has to check closed. NULL means the block is not held,
// which slotFlush accepts and treats as having no gap.
static fecDecoderSlot_t* slotOf(fecDecoder_t* s, uint32_t block)
{
    for (unsigned i = 0; i < 2; ++i) {
        if (s->slots[i].used && s->slots[i].block == block) {
            return &s->slots[i];
        }
    }
    return NULL;
}

/* Passes a slot's units on. Flag 4: from the next index in order (ordering protection) and
 * keeping the units for recovery; stops at a gap (result 1). Flag 2: everything present, the
 * rest given up on; flag 1: nothing passed on. With 1 or 2 the slot is emptied and marked closed
 * so that late units of the block are still recognised. */
static int slotFlush(fecDecoder_t* s, fecDecoderSlot_t* slot, uint32_t flags)
{
    if (slot == NULL || !slot->used) {
        return 0;
    }
    int stopped = 0;
    if (!slot->closed && !(flags & FEC_FLUSH_DISCARD)) {
        unsigned first = ((flags & FEC_FLUSH_IN_ORDER) && s->orderingProtection) ? slot->nextIndex : 0;
        // Only parity tells how long the block is. With k = 4 and units 0, 1 and 3 held, an
        // in-order flush passes on 0 and 1, stops at 2 and returns 1; once 2 is restored, the next
        // flush passes on 2 and 3. Without parity the end is just past the highest index seen, so
        // missing units at the tail do not count as a gap.
        unsigned end = slot->hasParity ? slot->code.k : (unsigned)(slot->highestData + 1);
        for (unsigned i = first; i < end && i < FEC_MAX_K; ++i) {
            if (slot->data[i] == NULL) {
                if ((flags & FEC_FLUSH_IN_ORDER) && s->orderingProtection) {
                    stopped = 1;
                    break;
                }
                continue;
            }
            // A closing flush starts again at 0 and meets units already delivered but kept for
            // recovery; this flag stops them from going out twice.
            if (!slot->passedOn[i]) {
                slot->passedOn[i] = 1;
                deliver(s, slot->data[i], slot->carrier[i]);
                slot->carrier[i] = NULL;
            }
            if ((flags & FEC_FLUSH_IN_ORDER) && s->orderingProtection) {
                slot->nextIndex = (uint8_t)(i + 1);
            }
        }
    }
    if (flags & (FEC_FLUSH_DISCARD | FEC_FLUSH_CLOSE)) {
        uint32_t block = slot->block;
        uint8_t wasUsed = slot->used;
        slotClear(s, slot);
        if (!(flags & FEC_FLUSH_DISCARD)) {
            slot->used = wasUsed;
            slot->closed = 1;
            slot->block = block;
        }
    }
    return stopped;
}

static void closeBothBlocks(fecDecoder_t* s, uint32_t flags)
{
    /* The previous block first, so that units stay in block order. */
    slotFlush(s, slotOf(s, (s->current - 1u) & FEC_BLOCK_MASK), flags);
    slotFlush(s, slotOf(s, s->current), flags);
}

void fecDecDeleteSession(fecDecoder_t* session)
{
    if (session == NULL) {
        return;
    }
    lockSession(session->lock);
    session->ops->disarmTimer(session->owner);
    for (unsigned i = 0; i < 2; ++i) {
        slotClear(session, &session->slots[i]);
    }
    unlockSession(session->lock);
    boostrapped_osif.core_lock_cleanup(session->lock);
    boostrapped_osif.core_free(session);
}

int fecDecFlush(fecDecoder_t* session, uint32_t flags)
{
    lockSession(session->lock);
    if (flags & FEC_FLUSH_IN_ORDER) {
        // The current block has to wait while the one before it has a gap, otherwise its units
        // would overtake those still missing.
        if (slotFlush(session, slotOf(session, (session->current - 1u) & FEC_BLOCK_MASK), flags) == 0) {
            slotFlush(session, slotOf(session, session->current), flags);
        }
    } else {
        closeBothBlocks(session, flags);
    }
    unlockSession(session->lock);
    return FEC_OK;
}

/* Moves the decoder to a newer block: blocks two or more behind it are closed first. */
static fecDecoderSlot_t* advanceTo(fecDecoder_t* s, uint32_t block)
{
    s->ops->armTimer(s->owner, s->latencyTimeout);
    for (unsigned i = 0; i < 2; ++i) {
        fecDecoderSlot_t* slot = &s->slots[i];
        // The masked difference holds across the wrap: from the highest number to 0 the distance
        // is 1. If slots hold 6 and 7 and block 8 arrives, 6 is two behind and is emptied while 7
        // stays. Only one slot can be exactly one behind, so a slot is free afterwards.
        if (slot->used && ((block - slot->block) & FEC_BLOCK_MASK) >= 2) {
            slotFlush(s, slot, FEC_FLUSH_CLOSE);
            slotClear(s, slot);
        }
    }
    s->current = block;
    s->started = 1;
    fecDecoderSlot_t* fresh = !s->slots[0].used ? &s->slots[0] : &s->slots[1];
    slotClear(s, fresh);
    fresh->used = 1;
    fresh->block = block;
    return fresh;
}

/* 1 when the unit went into the slot, 0 when its position was taken or it does not fit. */
static int slotAdd(fecDecoderSlot_t* slot, fecUnit_t* unit, void* carrier)
{
    if (unit->kind == FEC_KIND_PARITY) {
        // Used as an array index without a check here, so unitFits must have accepted the unit
        // first. The first parity fixes the slot's code and later ones have to agree with it. On a
        // result of 0 the caller still owns unit and carrier.
        unsigned j = unit->parityIndex;
        if (slot->parity[j] != NULL) {
            return 0;
        }
        if (slot->hasParity &&
            (slot->code.k != unit->code.k || slot->code.m != unit->code.m || slot->code.family != unit->code.family)) {
            FLOG(2, "fecDecAsmAddToReordList() parity of block %u names another code - dropping\n",
                 (unsigned)slot->block);
            return 0;
        }
        slot->parity[j] = unit;
        slot->parityCount++;
        slot->code = unit->code;
        slot->hasParity = 1;
        if ((int)j > slot->highestParity) {
            slot->highestParity = (int)j;
        }
        return 1;
    }
    unsigned i = unit->indexByte & FEC_INDEX_MASK;
    if (slot->data[i] != NULL) {
        return 0;
    }
    slot->data[i] = unit;
    slot->carrier[i] = carrier;
    slot->dataCount++;
    if ((int)i > slot->highestData) {
        slot->highestData = (int)i;
    }
    return 1;
}

// Runs after each unit added to a slot that has parity, since late data can complete an equation
// just as parity can. Restored units land in slot->data like received ones, and the flush that
// follows passes them on.
static void slotRecover(fecDecoder_t* s, fecDecoderSlot_t* slot)
{
    unsigned present = 0;
    for (unsigned i = 0; i < slot->code.k; ++i) {
        present += slot->data[i] != NULL;
    }
    /* A data index beyond the parity's k cannot belong to this code. */
    if (slot->highestData >= (int)slot->code.k) {
        return;
    }
    if (present == slot->code.k) {
        s->ops->disarmTimer(s->owner);
        return;
    }
    // Remembers which positions were empty, as fecBlockRecover fills slot->data in place. With k =
    // 4 and unit 2 restored, only index 2 differs, so dataCount goes from 3 to 4 and the timer is
    // stopped.
    fecUnit_t* before[FEC_MAX_K];
    memcpy(before, slot->data, sizeof(before));
    int restored = fecBlockRecover(&slot->code, slot->block, slot->data, slot->parity);
    if (restored < 0) {
        FLOG(2, "negative packets recovered! decoded_dgram_count = %d \n", restored);
        return;
    }
    for (unsigned i = 0; i < slot->code.k; ++i) {
        if (before[i] == NULL && slot->data[i] != NULL) {
            slot->dataCount++;
            if ((int)i > slot->highestData) {
                slot->highestData = (int)i;
            }
            s->ops->count(s->owner, STATS_EVENT_RECOVERED, 0);
            // Received units are counted under this event in decodeLocked; a restored one never
            // passed there, so it is added here.
            s->ops->count(s->owner, STATS_EVENT_PROTECTED, fecUnitGetSize(slot->data[i], 1));
        }
    }
    if (slot->dataCount == slot->code.k) {
        s->ops->disarmTimer(s->owner);
    }
}

/* Checks what a peer's header says before the unit goes near a slot. */
static int unitFits(const fecUnit_t* unit)
{
    if (unit->kind == FEC_KIND_PARITY) {
        // The order matters: m is compared with the parity index only after validation has limited
        // it to the table's range, which also bounds the parity array.
        return fecGenCodeValidate(&unit->code) == FEC_OK && unit->parityIndex < unit->code.m;
    }
    return unit->kind == FEC_KIND_DATA && (unit->indexByte & FEC_INDEX_MASK) < FEC_MAX_K;
}

static void discardUnit(fecDecoder_t* s, fecUnit_t* unit, void* carrier)
{
    fecUnitFree(unit);
    dropCarrier(s->ops, s->owner, carrier);
}

// Every path either stores the unit in a slot or frees it, and delivers or drops its carrier. The
// duplicate check comes before the statistics, so a repeat of a delivered unit is not counted.
static void decodeLocked(fecDecoder_t* s, fecUnit_t* unit, void* carrier)
{
    int outside = unit->kind == FEC_KIND_DATA && (unit->indexByte & FEC_INDEX_OUTSIDE_BLOCK);
    unsigned index = unit->indexByte & FEC_INDEX_MASK;
    if (unit->kind == FEC_KIND_DATA && !outside && wasDelivered(s, unit->block, index)) {
        discardUnit(s, unit, carrier);
        return;
    }
    if (unit->kind == FEC_KIND_DATA) {
        s->ops->count(s->owner, STATS_EVENT_PROTECTED, fecUnitGetSize(unit, 1));
    }
    if (outside) {
        // Units still held came before this one, so they are passed on first, and whatever is
        // missing in both blocks is given up.
        closeBothBlocks(s, FEC_FLUSH_CLOSE);
        s->ops->deliver(s->owner, unit, carrier);
        fecUnitFree(unit);
        return;
    }
    if (!unitFits(unit)) {
        FLOG(3, "fecDecAsmProcess() apu 0x%p of block %u has index %u or a code outside the block - dropping\n",
             carrier, (unsigned)unit->block, (unsigned)(unit->kind == FEC_KIND_PARITY ? unit->parityIndex : index));
        discardUnit(s, unit, carrier);
        return;
    }
    // Before the first unit, current is only the zero from allocation and means nothing, so
    // whichever block arrives first counts as newer.
    fecBlockOrder_t order = s->started ? fecBlockCompare(unit->block, s->current) : FEC_BLOCK_NEWER;
    fecDecoderSlot_t* slot;
    if (order == FEC_BLOCK_NEWER) {
        slot = advanceTo(s, unit->block);
    } else {
        slot = slotOf(s, unit->block);
    }
    if (order == FEC_BLOCK_OLDER || slot == NULL || slot->closed) {
        /* A late unit of a block already given up on: data still goes on, out of order. */
        if (unit->kind == FEC_KIND_DATA) {
            deliver(s, unit, carrier);
        }
        // For data, deliver has already given the carrier away, so null keeps it from being
        // dropped as well. Late parity is of no more use, and its carrier is dropped.
        discardUnit(s, unit, unit->kind == FEC_KIND_DATA ? NULL : carrier);
        return;
    }
    // The slot keeps the unit's bytes for recovery, past the carrier's delivery.
    fecUnit_t* kept = fecUnitKeep(unit);
    if (kept == NULL) {
        FLOG(2, "no memory to keep a unit of block %u: data goes on unprotected\n", (unsigned)unit->block);
        if (unit->kind == FEC_KIND_DATA) {
            deliver(s, unit, carrier);
        }
        discardUnit(s, unit, unit->kind == FEC_KIND_DATA ? NULL : carrier);
        return;
    }
    unit = kept;
    // Fails when the same index is already waiting behind a gap, which the delivery history cannot
    // know yet, or when parity names a different code.
    if (!slotAdd(slot, unit, carrier)) {
        discardUnit(s, unit, carrier);
        return;
    }
    if (unit->kind == FEC_KIND_PARITY) {
        /* The parity's bytes are kept; its packet is not passed on. */
        dropCarrier(s->ops, s->owner, carrier);
    }
    if (slot->hasParity) {
        slotRecover(s, slot);
    }
    // Comes after recovery so that a restored unit can fill the gap and release the units behind
    // it in the same call, including those of the current block.
    if (slotFlush(s, slotOf(s, (s->current - 1u) & FEC_BLOCK_MASK), FEC_FLUSH_IN_ORDER) == 0) {
        slotFlush(s, slotOf(s, s->current), FEC_FLUSH_IN_ORDER);
    }
}

int fecDecDecode(fecDecoder_t* session, fecUnit_t* unit, void* carrier)
{
    lockSession(session->lock);
    decodeLocked(session, unit, carrier);
    unlockSession(session->lock);
    return FEC_OK;
}
