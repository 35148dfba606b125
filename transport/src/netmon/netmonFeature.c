/* The network monitor as a pipeline feature ("netmon", number 4, public id 2, weight 99): next to
 * the wire on every flow, it stamps and measures units and adds its report block to the control
 * channel's service report. */
#include "transport/src/netmon/netmon.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/ipq/serviceMessage.h"
#include "transport/src/log/logApi.h"
#include "transport/src/pipeline/pipeline.h"

#include <string.h>

#define NETMON_CLASS_FLAGS (FEATURE_FLAG_NO_HANDSHAKE | FEATURE_FLAG_NO_DISCONNECT)

/* The platform clock is treated as microseconds: the data path divides by 1000 to get
   milliseconds, while the report callbacks pass it on undivided. */
static uint64_t nowUs(void)
{
    return boostrapped_osif.core_get_time_stamp();
}

/* Finds the monitor by public id from the flow alone, so the report callbacks do not depend on
   which feature context->current refers to. */
static netmonInstance_t* instanceOfFlow(eventContext_t* context)
{
    featureInstance_t* feature = getPipelineFeature(context->flow, NETMON_PUBLIC_ID);
    return feature != NULL ? feature->data : NULL;
}

/* The zeroed state matters: the egress sequence starts at 0 and seenIngress at 0 makes the first
   arriving stamp the reference. The statistics pointers are borrowed from the flow, so destruct
   frees the instance alone. */
static void* construct(eventContext_t* context)
{
    netmonInstance_t* instance = boostrapped_osif.core_malloc(sizeof(*instance));
    if (instance != NULL) {
        memset(instance, 0, sizeof(*instance));
        instance->stats = context->flow->stats;
        instance->flowStats = context->flow->statistics;
    }
    return instance;
}

static void destruct(eventContext_t* context)
{
    boostrapped_osif.core_free(context->current->data);
    /* Clearing the pointer lets the data path's NULL tests see that the monitor is gone. */
    context->current->data = NULL;
}

/* The unit advances whether or not a monitor exists and whether or not the stamp was attached;
   measuring must not stop traffic. */
static int egress(eventContext_t* context, apu_t* unit)
{
    if (context->current->data != NULL) {
        netmonStampEgress(context->current->data, unit, (uint32_t)(nowUs() / 1000));
    }
    pipelineAdvanceApuEgress(context, unit);
    return 1;
}

static int ingress(eventContext_t* context, apu_t* unit)
{
    if (context->current->data != NULL) {
        /* The flow's wire object is the context in which the stamp is parsed. This runs before the
           unit is advanced to the next feature. */
        netmonProcessIngressRx(context->current->data, context->flow->wire, unit, (uint32_t)(nowUs() / 1000));
    }
    pipelineAdvanceApuIngress(context, unit);
    return 1;
}

/* Adds to the value already in the query instead of overwriting it, so overheads accumulated
   earlier are kept: 30 becomes 40. */
static int ioctl(eventContext_t* context, void* input, void* output)
{
    (void)context;
    (void)input;
    featureIoctl_t* query = output;
    if (query != NULL && query->id == FEATURE_IOCTL_MTU) {
        query->value += NETMON_HEADER_OVERHEAD;
    }
    return 1;
}

static uint64_t writeReport(eventContext_t* context, ipq_service_message_t* message, serviceRequest_t* request,
                            uint8_t* destination)
{
    (void)message;
    /* The context is tested here because a NULL one must yield 0 bytes, not a dereference in
       instanceOfFlow. */
    netmonInstance_t* instance = context != NULL ? instanceOfFlow(context) : NULL;
    if (instance == NULL) {
        return 0;
    }
    return netmonFillNewReport(instance, (uint32_t)nowUs(), destination, (uint32_t)request->bodyLength);
}

/* Success is 0 here, the reverse of netmonProcessPeerReport, whose 1 is turned into 0. A missing
   monitor or a refused block gives 1. */
static int readReport(eventContext_t* context, ipq_service_message_t* message, serviceRequest_t* request,
                      const uint8_t* body)
{
    (void)message;
    netmonInstance_t* instance = instanceOfFlow(context);
    logApiPrintf(NETMON_CATEGORY, 5, "flow %p, feature %s: reading SERVICE_REPORT block for feature %hu\n",
                 (void*)context->flow, "netmon", (unsigned short)request->identifier);
    return instance != NULL && netmonProcessPeerReport(instance, (uint32_t)nowUs(), body, request->bodyLength) ? 0 : 1;
}

/* Ties the report's size to its two callbacks. service uses this one constant entry for both
   directions, so writer and reader agree on identifier and length. */
static const serviceRequest_t s_report = {SERVICE_REPORT, NETMON_PUBLIC_ID, 0,    NETMON_REPORT_BYTES,
                                          writeReport,    readReport,       NULL, NULL};

/* The two messages are tested independently, so one call can add a block to an outgoing report and
   read one from an incoming report. */
static int service(eventContext_t* context, void* received, void* building)
{
    ipq_service_message_t* outgoing = building;
    ipq_service_message_t* incoming = received;
    if (outgoing != NULL && outgoing->type == SERVICE_REPORT) {
        serviceMessagePrepareRequest(context, outgoing, &s_report);
    }
    if (incoming != NULL && incoming->type == SERVICE_REPORT) {
        serviceMessageMatchRequest(context, incoming, &s_report);
    }
    return 1;
}

static netmonInstance_t* accessor(void* featureInstance)
{
    return ((featureInstance_t*)featureInstance)->data;
}

static int classInit(featureClass_t* featureClass)
{
    logApiSetupCategory(NETMON_CATEGORY, "NetMon", 5, 1, 0);
    /* Installed before the flow statistics handler is registered, so that handler finds an
       accessor from its first call. */
    netmonSetInstanceAccessor(accessor);
    netmonRegisterGlobalConfig();
    netmonRegisterFlowConfig();
    netmonRegisterGlobalStats();
    netmonRegisterFlowStats();
    logApiPrintf(NETMON_CATEGORY, 5, "feature 'netmon_feature_t' class %p initialized\n", (void*)featureClass);
    return 0;
}

int init_netmon_feature_t(featureClass_t* featureClass)
{
    featureClass->publicId = NETMON_PUBLIC_ID;
    featureClass->flags = NETMON_CLASS_FLAGS;
    featureClass->classInit = classInit;
    featureClass->construct = construct;
    featureClass->destruct = destruct;
    featureClass->egress = egress;
    featureClass->ingress = ingress;
    featureClass->ioctl = ioctl;
    featureClass->service = service;
    return 0;
}
