/*
 * Turns the numeric options and statistics calls of the public API into reads and writes of the
 * core's configuration and statistics through dtree contexts. An option number is looked up in a
 * table that gives its global node and, where there is one, its flow node. A set goes to the
 * global configuration first and, only when that succeeds, to the first flow of the sockets in the
 * bridge list. A statistics call fetches one statsBlock_t, global or of one flow, and spreads it
 * over the public record. A context is destroyed on each path after its constructor succeeded.
 */
#include "transport/src/api/vessaOptions.h"

#include "transport/src/bridge/bridgeCore.h"
#include "transport/src/dtree/dtree.h"
#include "transport/src/log/logApi.h"
#include "transport/src/stats/statsApi.h"

#include <string.h>

#define OLOG(level, ...) logApiPrintf(BRIDGE_CATEGORY, level, __VA_ARGS__)

// One settable option and where it lives in the core. A null flow node marks an option that exists
// only globally, as with the two netmon options; setFailure is the complete log line for a global
// node that cannot be added.
typedef struct optionNodes {
    int option;
    const char* name;
    tkeyMnode_t* global;
    tkeyMnode_t* flow;
    const char* setFailure;
} optionNodes_t;

// Finds the row of an option, or null for a number without one. VESSA_OPT_LOGLEVEL has no row,
// because it never goes through the core's configuration.
static const optionNodes_t* nodesOf(int option)
{
    static optionNodes_t table[6];
    if (table[0].name == NULL) {
        const optionNodes_t filled[6] = {
            {VESSA_OPT_CCTUNE, "CCTUNE", &dtreeGcfgVessaep[1], &dtreeFcfgVessaep[1],
             "bridgeSet CCTUNE global dtreeAddSetU32Value failed.\n"},
            {VESSA_OPT_OPERATING_MODE, "VESSAQ_OPERATING_MODE", &dtreeGcfgBlockfec[2], &dtreeFcfgBlockfec[2],
             "bridgeSet VESSAQ_OPERATING_MODE global dtreeAddSet failed.\n"},
            {VESSA_OPT_TLR, "TLR", &dtreeGcfgBlockfec[1], &dtreeFcfgBlockfec[1],
             "bridgeSet TLR global dtreeAddSet failed.\n"},
            {VESSA_OPT_MTU, "VESSAUDP MTU", &dtreeGcfgVessaep[2], &dtreeFcfgVessaep[2],
             "bridgeSet VESSAUDP MTU global dtreeAddSet failed.\n"},
            {VESSA_OPT_NETMON_PERIODIC, "gstats_netmonperiodic", &dtreeGcfgNetmon[1], NULL,
             "bridgeSet gstats_netmonperiodic global dtreeAddSetU32Value failed.\n"},
            {VESSA_OPT_NETMON_LOG_STATS_PERIOD, "gcfg_netmonlogstatsperiod", &dtreeGcfgNetmon[2], NULL,
             "bridgeSet gcfg_netmonlogstatsperiodglobal dtreeAddSetU32Value failed.\n"},
        };
        memcpy(table, filled, sizeof(table));
    }
    for (size_t i = 0; i < sizeof(table) / sizeof(table[0]); ++i) {
        if (table[i].option == option) {
            return &table[i];
        }
    }
    return NULL;
}

// Applies one level to a fixed list of log categories. Categories outside the list keep the level
// they had.
static int setLogLevel(uint32_t value)
{
    static const uint64_t categories[] = {0, 6, 7, 9, 16, 17, 19};
    log_api_t* log = logApiGet();
    if (log == NULL) {
        OLOG(2, "set FAILED VESSASOCKET_LOGLEVEL %d.\n", (int)value);
        return -1;
    }
    for (size_t i = 0; i < sizeof(categories) / sizeof(categories[0]); ++i) {
        log->setCategoryLevel(categories[i], (int32_t)value);
    }
    OLOG(4, "set global vessa socket logging level to %d.\n", (int)value);
    return 0;
}

// Writes the value to the global configuration. Whatever code the core refuses with is logged and
// then folded into -1, so callers see only 0 or -1.
static int setGlobal(const optionNodes_t* nodes, uint32_t value)
{
    dtreeContext_t context;
    if (dtreeConstructor(&context, DTREE_GLOBAL_CONFIG, DTREE_SET) != 0) {
        OLOG(2, "bridgeSet global constructor failed.\n");
        return -1;
    }
    int rc = 0;
    if (dtreeAddSetU32Value(&context, nodes->global, value) != 0) {
        OLOG(2, "%s", nodes->setFailure);
        // When the core has no setter, the left side decides and rc is still 0, so the log line
        // says "fail with 0"; a refusal logs the core's own code instead.
        rc = -1;
    } else if (bridgeCore()->setGlobalConfiguration == NULL ||
               (rc = bridgeCore()->setGlobalConfiguration(&context)) != 0) {
        OLOG(2, "%s: coreSetGlobalConfiguration fail with %d\n", "bridgeSet", rc);
        rc = -1;
    }
    dtreeDestructor(&context);
    return rc;
}

// Passes the value on to an existing connection. The caller holds the socket's lock, which covers
// the use of the flow here.
static int setOnFirstFlow(bridgeSocket_t* socket, const optionNodes_t* nodes, uint32_t value)
{
    flowInfo_t* flow = getFirstFlow(socket);
    // Nothing to do counts as success: a socket without a flow, or an option without a flow node,
    // must not end the walk over the remaining sockets.
    if (flow == NULL || nodes->flow == NULL) {
        return 0;
    }
    dtreeContext_t context;
    if (dtreeConstructor(&context, DTREE_FLOW_CONFIG, DTREE_SET) != 0) {
        OLOG(2, "bridgeSet flow constructor failed.\n");
        return -1;
    }
    // A value the flow cannot take is left to the flow's own check.
    dtreeAddSetU32Value(&context, nodes->flow, value);
    // A core without a flow setter counts as a refusal: rc becomes 1 and the function returns -1.
    int rc =
        bridgeCore()->setFlowConfiguration != NULL ? bridgeCore()->setFlowConfiguration(flow->flowId, &context) : 1;
    dtreeDestructor(&context);
    if (rc != 0) {
        OLOG(2, "%s: CORESETFLOWCONFIGURATION fail %d\n", "bridgeSet", rc);
        return -1;
    }
    return 0;
}

// Walks the socket list until a flow refuses the value. With three sockets whose second refuses,
// the first keeps the new value, the third is never visited and the result is -1.
static int setOnEverySocket(const optionNodes_t* nodes, uint32_t value)
{
    int rc = 0;
    linkedList_t* sockets = getBridgeSockets();
    // The list lock is taken before each socket's lock and held for the whole walk, so the nodes
    // stay linked while they are followed. Code that takes both locks must keep this order. Shared
    // locks are enough, since neither the list nor the socket record is changed here.
    osif.os_rwlock_rdlock(sockets->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(sockets); node != NULL && rc == 0;
         node = linkedListGetNextNode(sockets, node)) {
        bridgeSocket_t* socket = node->object;
        OLOG(6, "bridgesetsockopt looping through sockets %p. optname:%u optval:%u optlen:%u\n", (void*)socket,
             (unsigned)nodes->option, (unsigned)value, 4u);
        osif.os_rwlock_rdlock(socket->lock);
        rc = setOnFirstFlow(socket, nodes, value);
        osif.os_rwlock_unlock(socket->lock);
    }
    osif.os_rwlock_unlock(sockets->lock);
    return rc;
}

// Routes the log level to the log categories and other known options to the core. An option
// without a row leaves rc at 0, so an unknown number is reported as success and changes nothing.
int bridgesetsockopt(int option, uint32_t value)
{
    OLOG(6, "bridgeSet &value=%p value=%d optlen=%d.\n", (void*)&value, (int)value, 4);
    int rc = 0;
    if (option == VESSA_OPT_LOGLEVEL) {
        rc = setLogLevel(value);
    } else {
        const optionNodes_t* nodes = nodesOf(option);
        if (nodes != NULL) {
            rc = setGlobal(nodes, value);
            // The open sockets are tried only after the core took the value globally. If a flow
            // then refuses it, the result is -1 but the global value is not rolled back.
            if (rc == 0) {
                rc = setOnEverySocket(nodes, value);
            }
        }
    }
    OLOG(6, "%s: returning \n", "bridgeSet");
    return rc;
}

// Has three results: 0 with *value filled, -1 when the core cannot give the value, and 1 for an
// option that is not readable. The public getter relies on telling 1 from -1.
int bridgegetsockopt(int option, uint32_t* value)
{
    const optionNodes_t* nodes = nodesOf(option);
    // The two netmon options have rows for setting, but their numbers 100 and 101 lie above
    // VESSA_OPT_MTU (3), so they are turned away here with 1.
    if (nodes == NULL || option > VESSA_OPT_MTU) {
        return 1;
    }
    OLOG(6, "bridgegetsockopt %s global.\n", nodes->name);
    dtreeContext_t context;
    if (dtreeConstructor(&context, DTREE_GLOBAL_CONFIG, DTREE_GET) != 0) {
        return -1;
    }
    int rc = -1;
    // The order matters: the node is added to the request, the core fills the context, and only
    // then can the value be found in it. The first step that fails ends the chain.
    if (dtreeAddGetU32Node(&context, nodes->global) == 0 && bridgeCore()->getGlobalConfiguration != NULL &&
        bridgeCore()->getGlobalConfiguration(&context) == 0 && dtreeFindU32Value(&context, nodes->global, value) == 0) {
        rc = 0;
    } else {
        OLOG(2, "bridgegetsockopt: reading %s failed.\n", nodes->name);
    }
    dtreeDestructor(&context);
    return rc;
}

// Fills bytes 38 to 79 of the record. The counts on the application's side of the library become
// egress Rx and ingress Tx; the jitter is the deviation of the round-trip figure.
static void copyAdvanced(vessaStats* record, const statsBlock_t* figures)
{
    record->egressRxPackets = figures->egressAppPackets;
    record->egressRxBytes = figures->egressAppBytes;
    record->ingressTxPackets = figures->ingressAppPackets;
    record->ingressTxBytes = figures->ingressAppBytes;
    record->roundTripTimeJitter = figures->roundTrip.deviation;
    record->burstLoss = figures->burstLoss.average;
    record->retransmittedPackets = figures->retransmittedPackets;
    record->redundantPackets = figures->redundantPackets;
    record->recoveredPackets = figures->recoveredPackets;
}

// Fills bytes 0 to 37. Here egress Tx and ingress Rx come from the network side, and losses, round
// trip and rates are the averages of their figures.
static void copyBasic(vessaStats* record, const statsBlock_t* figures)
{
    record->networkLoss = figures->networkLoss.average;
    record->correctedLoss = figures->correctedLoss.average;
    record->roundTripTime = figures->roundTrip.average;
    record->egressTxPackets = figures->egressNetPackets;
    record->egressTxBytes = figures->egressNetBytes;
    record->ingressRxPackets = figures->ingressNetPackets;
    record->ingressRxBytes = figures->ingressNetBytes;
    record->throughputPacketsPerSecond = figures->egressPacketRate.average;
    record->throughputBytesPerSecond = figures->egressByteRate.average;
}

// Asks the core for the statistics instance and tells the caller through *leaf which node to look
// it up by. The context must have been constructed for the same kind, global or flow, as the
// socket argument selects.
static int fetchInstance(bridgeSocket_t* socket, dtreeContext_t* context, tkeyMnode_t** leaf)
{
    const bridgeCoreOps_t* core = bridgeCore();
    if (socket == NULL) {
        *leaf = &dtreeGstatsNetmon[1];
        if (dtreeAddGetExternalDataNode(context, *leaf) != 0) {
            OLOG(2, "%s: dtreeAddGetBranchNode fail %u\n", "getBridgeSocketStats", 1u);
            return -1;
        }
        if (core->getGlobalStatistics == NULL || core->getGlobalStatistics(context) != 0) {
            OLOG(2, "%s: coreGetGlobalStatistics Fail %u\n", "getBridgeSocketStats", 1u);
            return -1;
        }
        return 0;
    }
    flowInfo_t* flow = getFirstFlow(socket);
    if (flow == NULL) {
        return -1;
    }
    *leaf = &dtreeFstatsNetmon[1];
    if (dtreeAddGetExternalDataNode(context, *leaf) != 0) {
        OLOG(2, "%s: dtreeAddGetBranchNode fail %u\n", "getBridgeSocketStats", 1u);
        return -1;
    }
    if (core->getFlowStatistics == NULL || core->getFlowStatistics(flow->flowId, context) != 0) {
        OLOG(2, "%s: coreGetFlowStatistics fail %u\n", "getBridgeSocketStats", 1u);
        return -1;
    }
    return 0;
}

// Nothing is written to *record until the figures have been fetched and checked, so a failed call
// leaves the caller's bytes as they were.
int getBridgeSocketStats(bridgeSocket_t* socket, vessaStats* record, int level)
{
    if (level < VESSA_STATS_BASIC || level > VESSA_STATS_ALL) {
        return -1;
    }
    dtreeContext_t context;
    uint32_t rc = dtreeConstructor(&context, socket == NULL ? DTREE_GLOBAL_STATS : DTREE_FLOW_STATS, DTREE_GET);
    if (rc != 0) {
        OLOG(2, "%s: dtreeConstructor fail %u\n", "getBridgeSocketStats", (unsigned)rc);
        return -1;
    }
    tkeyMnode_t* leaf = NULL;
    const void* data = NULL;
    uint64_t length = 0;
    int result = fetchInstance(socket, &context, &leaf);
    // An instance shorter than statsBlock_t is refused, since the copy below reads that full size.
    if (result == 0 &&
        (dtreeFindExternalData(&context, leaf, &data, &length) != 0 || data == NULL || length < sizeof(statsBlock_t))) {
        OLOG(2, "%s: dtreeFindExternalData fail %u\n", "getBridgeSocketStats", (unsigned)length);
        result = -1;
    }
    if (result == 0) {
        statsBlock_t figures;
        // The figures are copied to a local block while the context still exists; it is destroyed
        // only after the record is filled.
        memcpy(&figures, data, sizeof(figures));
        // Each test excludes the one level that does not want the part: level 0 copies only the
        // basic part, 1 only the advanced part, and 2 passes both tests.
        if (level != VESSA_STATS_BASIC) {
            copyAdvanced(record, &figures);
        }
        if (level != VESSA_STATS_ADVANCED) {
            copyBasic(record, &figures);
        }
    }
    dtreeDestructor(&context);
    return result;
}

// Clearing is itself a configuration write: setting this netmon node to 0 globally is the request
// to reset. No flow is addressed.
int bridgeClearStats(void)
{
    dtreeContext_t context;
    if (dtreeConstructor(&context, DTREE_GLOBAL_CONFIG, DTREE_SET) != 0) {
        OLOG(2, "%s: global constructor failed.\n", "bridgeClearStats");
        return -1;
    }
    int rc = 0;
    if (dtreeAddSetU32Value(&context, &dtreeGcfgNetmon[3], 0) != 0) {
        OLOG(2, "bridgeSet gcfg_netmon_clearstats global dtreeAddSetU32Value failed.\n");
        rc = -1;
    } else if (bridgeCore()->setGlobalConfiguration == NULL ||
               (rc = bridgeCore()->setGlobalConfiguration(&context)) != 0) {
        OLOG(2, "%s: coreSetGlobalConfiguration fail with %d\n", "bridgeClearStats", rc);
        rc = -1;
    }
    dtreeDestructor(&context);
    return rc;
}
