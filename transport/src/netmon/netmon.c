/*
 * Measures loss and delay variation on a flow from a 16-bit counter and a 16-bit millisecond clock
 * attached to outgoing units, and passes the results to the flow's statistics service. On the way
 * out a unit is counted and then stamped; on arrival its stamp is compared with the last accepted
 * one, which the instance keeps as its reference. Statistics reports pass through a zeroed or
 * decoded structure on the stack, so the wire block and the service's structure stay separate. The
 * remaining functions answer configuration and statistics requests, and their shadow values and
 * the accessor are shared by the whole process, not held per flow.
 */
#include "transport/src/netmon/netmon.h"

#include "transport/src/core/apiRegistry.h"
#include "transport/src/ipq/ipq.h"
#include "transport/src/log/logApi.h"

#include <stdbool.h>
#include <string.h>

#define NLOG(level, ...) logApiPrintf(NETMON_CATEGORY, level, __VA_ARGS__)

// NULL until the accessor is installed; getFlowStats checks for that and then has no instance to
// write.
static netmonInstanceAccessor_t s_accessor;
/* What the global settings were last set to: the statistics service keeps them write-only. */
static uint32_t s_periodic;
// Starts at the lowest period validateGlobal accepts, so a read before the first set yields 5.
static uint32_t s_logPeriod = NETMON_MIN_LOG_PERIOD;

// Clamps instead of truncating: a cast alone would turn a length of 2^32 + 10 into 10.
static uint32_t unitLength(apu_t* unit)
{
    uint64_t length = apuGetLength(unit);
    return length > UINT32_MAX ? UINT32_MAX : (uint32_t)length;
}

bool netmonStampEgress(netmonInstance_t* instance, apu_t* unit, uint32_t nowMs)
{
    // Counted with the unit's length: a count of 0 bytes would leave every byte figure of the
    // statistics record at 0 while the packets go on counting.
    if (instance->stats != NULL) {
        instance->stats->countEgressPacket(instance->flowStats, STATS_FEATURE_NETMON, unitLength(unit), 0);
    }
    // The attribute comes back as an address held in an integer, and 0 becomes the NULL tested
    // below.
    netmon_attribute_t* stamp = (netmon_attribute_t*)(uintptr_t)apuCreateAttribute(unit, IPQ_ATTR_NETMON);
    if (stamp == NULL) {
        NLOG(2, "netmon: failed to attach a stamp to apu %p\n", (void*)unit);
        return false;
    }
    // The number is taken after the attach has succeeded, so a failed attach uses none up and the
    // peer sees no false gap. The 16-bit counter wraps from 65535 to 0.
    stamp->counter = instance->nextEgressSequence++;
    stamp->timeStamp = nowMs & 0xFFFFu;
    return true;
}

int netmonProcessIngressRx(netmonInstance_t* instance, void* flow, apu_t* unit, uint32_t nowMs)
{
    if (instance->stats != NULL) {
        instance->stats->countIngressPacket(instance->flowStats, STATS_FEATURE_NETMON, unitLength(unit), 0);
    }
    uint64_t value = 0;
    // A zero value is refused as well as a failed parse, because the value is used as a pointer
    // below.
    if (!apuDeserializeAttribute(flow, unit, IPQ_ATTR_NETMON, 0, &value) || value == 0) {
        NLOG(2, "flow %p, failed to deserialize netmon attribute for apu %p\n", flow, (void*)unit);
        return 0;
    }
    const netmon_attribute_t* stamp = (const netmon_attribute_t*)(uintptr_t)value;
    uint16_t now = (uint16_t)nowMs;
    uint16_t sent = (uint16_t)stamp->timeStamp;
    if (instance->seenIngress) {
        // Subtracting modulo 65536 and reading the result as signed keeps the order across the
        // wrap: last 65535 and new 1 give a gap of 2, one unit lost, while last 10 and new 8 give
        // -2, a late unit.
        int16_t gap = (int16_t)(uint16_t)(stamp->counter - instance->lastIngressSequence);
        if (gap <= 0) {
            /* A duplicate or a unit overtaken by later ones: it says nothing new. */
            return 0;
        }
        // Both differences are signed 16-bit milliseconds, so they also survive a wrap of either
        // clock. The two clocks need no common zero, since each is compared only with its own
        // earlier reading.
        int16_t arrived = (int16_t)(uint16_t)(now - instance->lastArrivalTime);
        int16_t spaced = (int16_t)(uint16_t)(sent - instance->lastStampTime);
        if (instance->stats != NULL) {
            // The change in transit time, scaled from milliseconds by 1000: units stamped 20 ms
            // apart that arrive 25 ms apart report 5000, and an arrival spacing of 18 ms reports
            // -2000.
            instance->stats->reportPacketDelay(instance->flowStats, ((int32_t)arrived - (int32_t)spaced) * 1000);
            if (gap > 1) {
                instance->stats->reportPacketLoss(instance->flowStats, (uint16_t)(gap - 1));
            }
        }
    }
    /* The first stamp of a flow is only the reference: against the zeroed state it would read as
     * a jump of the whole clock and, for a start past 32767, hide every later unit as "late". */
    instance->seenIngress = 1;
    // The reference moves on accepted units only. A late or duplicate unit has returned above, so
    // it cannot pull the sequence back and make the next unit look like a fresh loss.
    instance->lastArrivalTime = now;
    instance->lastStampTime = sent;
    instance->lastIngressSequence = stamp->counter;
    return 1;
}

uint32_t netmonFillNewReport(netmonInstance_t* instance, uint32_t nowUs, uint8_t* destination, uint32_t capacity)
{
    // Without a statistics service there is nothing to report, which gives 0 just as a short
    // destination does. The encoder is not told the capacity, so the check has to come first.
    if (capacity < NETMON_REPORT_BYTES || instance->stats == NULL) {
        return 0;
    }
    statsReport_t report;
    // Fields the service does not fill are encoded as zeros, not as leftover stack bytes.
    memset(&report, 0, sizeof(report));
    instance->stats->fillNewReport(instance->flowStats, nowUs, &report);
    statsReportEncode(&report, destination);
    return NETMON_REPORT_BYTES;
}

int netmonProcessPeerReport(netmonInstance_t* instance, uint32_t nowUs, const uint8_t* block, uint64_t length)
{
    // The decoder receives no length, so the exact size must be established before it reads the
    // block.
    if (length != NETMON_REPORT_BYTES) {
        NLOG(2, "netmon: SERVICE_REPORT block length %u is not the %u bytes of a report, ignored\n", (unsigned)length,
             (unsigned)NETMON_REPORT_BYTES);
        return 0;
    }
    if (instance->stats == NULL) {
        return 0;
    }
    statsReport_t report;
    statsReportDecode(block, &report);
    instance->stats->processPeerReport(instance->flowStats, nowUs, &report);
    return 1;
}

void netmonSetInstanceAccessor(netmonInstanceAccessor_t accessor)
{
    s_accessor = accessor;
}

/* ---- configuration and statistics handlers ---- */

static const stats_api_t* statsService(void)
{
    return (const stats_api_t*)selectApiProvider(API_STATS, 1, STATS_API_VERSION);
}

// Leaves *out untouched when the leaf cannot be read, so a caller's initial value survives.
static bool readU32(tkeyTnode_t* leaf, uint32_t* out)
{
    tkeyValue_t v = {0, 0};
    if (tkeyReadValue(leaf, TKEY_U32, &v) != 0) {
        return false;
    }
    *out = (uint32_t)v.value;
    return true;
}

// Answers from the shadow variables. An unknown key ends the walk with 0, and leaves written
// before it keep their values.
static int getGlobal(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        tkeyValue_t v = {0, 4};
        switch (leaf->mnode->key) {
        case 0:
            v.value = s_periodic;
            NLOG(5, "%s: gcfg_netmon_periodic\n", __func__);
            break;
        case 1:
            v.value = s_logPeriod;
            NLOG(5, "%s: gcfg_netmonlogstatsperiod\n", __func__);
            break;
        default:
            NLOG(4, "%s: Unhandled setting %u\n", __func__, (unsigned)leaf->mnode->key);
            return 0;
        }
        tkeyWriteValue(leaf, TKEY_U32, &v);
    }
    return 1;
}

static int validateGlobal(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        uint32_t value = 0;
        switch (leaf->mnode->key) {
        case 0:
        case 2:
            break;
        case 1:
            // Both limits are accepted: 5 and 600 pass, 4 and 601 fail. An unreadable leaf is
            // refused here too and is logged with the initial value 0.
            if (!readU32(leaf, &value) || value < NETMON_MIN_LOG_PERIOD || value > NETMON_MAX_LOG_PERIOD) {
                NLOG(3, "%s: gcfg_netmonlogstatsperiod %u outside %u..%u\n", __func__, (unsigned)value,
                     (unsigned)NETMON_MIN_LOG_PERIOD, (unsigned)NETMON_MAX_LOG_PERIOD);
                return 0;
            }
            break;
        default:
            NLOG(3, "%s: Unhandled setting %u\n", __func__, (unsigned)leaf->mnode->key);
            return 0;
        }
    }
    return 1;
}

// Does no range check of its own: the limits on the period are enforced in validateGlobal. Each
// value is stored in its shadow variable as well as passed on, so getGlobal can return it.
static int setGlobal(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        uint32_t value = 0;
        readU32(leaf, &value);
        switch (leaf->mnode->key) {
        case 0:
            NLOG(5, " turn on periodic stats\n");
            s_periodic = value;
            setprintPeriodicStats((int32_t)value);
            break;
        case 1:
            NLOG(5, " set periodic stats interval to %d\n", (int)value);
            s_logPeriod = value;
            setprintPeriodicStatsInterval((int32_t)value);
            break;
        // Key 2 is an action, not a stored setting: its presence triggers the reset, whatever
        // value the leaf carries.
        case 2: {
            const stats_api_t* stats = statsService();
            if (stats != NULL) {
                stats->resetGlobalStats();
            }
            break;
        }
        default:
            NLOG(3, "%s: Unhandled setting %u\n", __func__, (unsigned)leaf->mnode->key);
            return 0;
        }
    }
    return 1;
}

static int getFlow(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        NLOG(4, " Unhandled flow setting %u\n", (unsigned)leaf->mnode->key);
    }
    return 1;
}

static int validateOrSetFlow(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        NLOG(4, "%s: Unhandled setting %u\n", __func__, (unsigned)leaf->mnode->key);
    }
    return 1;
}

// Shared by the global and the flow statistics handlers. Key 1 receives the address of the
// instance with the structure's size; other keys, or a NULL instance, are logged and skipped, and
// the result is 1 either way.
static int writeInstance(tkeyTnode_t* branch, const statsInstance_t* instance, const char* function)
{
    TKEY_FOR_EACH_LEAF(branch, leaf)
    {
        if (leaf->mnode->key == 1 && instance != NULL) {
            tkeyValue_t v = {(uint64_t)(uintptr_t)instance, sizeof(*instance)};
            tkeyWriteValue(leaf, TKEY_XDATA, &v);
        } else {
            NLOG(3, "%s: Unhandled stats %u\n", function, (unsigned)leaf->mnode->key);
        }
    }
    return 1;
}

static int getGlobalStats(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    const stats_api_t* stats = statsService();
    return writeInstance(branch, stats != NULL ? stats->getGlobalStats(NULL) : NULL, __func__);
}

static int getFlowStats(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    const dtreeContext_t* context = argument;
    // Each link may be absent: no accessor installed, no context, or no feature on the flow. The
    // accessor itself may return NULL as well, which is tested on the next statement.
    netmonInstance_t* instance = s_accessor != NULL && context != NULL && context->featureInstance != NULL
                                     ? s_accessor(context->featureInstance)
                                     : NULL;
    return writeInstance(branch, instance != NULL ? instance->flowStats : NULL, __func__);
}

static const dtreeHandlers_t s_globalConfig = {getGlobal, validateGlobal, setGlobal};
// Flow settings have no keys that are handled, so one function that logs and accepts serves for
// both validating and setting.
static const dtreeHandlers_t s_flowConfig = {getFlow, validateOrSetFlow, validateOrSetFlow};
// The statistics branches can be read but not validated or set, hence the two NULL entries.
static const dtreeHandlers_t s_globalStats = {getGlobalStats, NULL, NULL};
static const dtreeHandlers_t s_flowStats = {getFlowStats, NULL, NULL};

int netmonRegisterGlobalConfig(void)
{
    dtreeRegisterMetaData(&dtreeGcfgNetmon[0], &s_globalConfig);
    return 0;
}

int netmonRegisterFlowConfig(void)
{
    dtreeRegisterMetaData(&dtreeFcfgNetmon[0], &s_flowConfig);
    return 0;
}

int netmonRegisterGlobalStats(void)
{
    dtreeRegisterMetaData(&dtreeGstatsNetmon[0], &s_globalStats);
    return 0;
}

int netmonRegisterFlowStats(void)
{
    dtreeRegisterMetaData(&dtreeFstatsNetmon[0], &s_flowStats);
    return 0;
}
