/*
 * A flow's context and the dispatch of its work. The flow context (96 bytes, made zeroed and
 * numbered by the flow table, its lock in the last word) holds what the core keeps per flow: the
 * owner's notification callback, the base layer and payload MTU, the wire state the packet code
 * signs and parses with, the statistics object, the feature pipeline and the control channel.
 *
 * Work on a flow is an event carried by an event context (on the stack of whoever starts the
 * work) through the flow's feature instances in pipeline order. Everything here runs under the
 * flow's lock: the core takes it around unit processing and configuration, the timer service
 * around timer callbacks (lockable_flow_lock / lockable_flow_unlock). Nothing here locks except
 * those two. Hook and dispatch results: 1 go on, 0 stop.
 */
#ifndef VESSA_FLOW_CONTEXT_H
#define VESSA_FLOW_CONTEXT_H

#include "transport/src/apu/apu.h"
#include "transport/src/dtree/dtree.h"
#include "transport/src/ipq/ipq.h"
#include "transport/src/stats/statsApi.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PIPELINE_CATEGORY 2
#define FLOW_NONE UINT32_MAX

typedef struct pipelineContext pipelineContext_t;
typedef struct featureInstance featureInstance_t;
typedef struct pipelineTimer pipelineTimer_t;
struct controlChannel;

enum { FLOW_EGRESS = 0, FLOW_INGRESS = 1 };

/* The owner's notification codes; info is {reason or direction, MTU}. */
enum {
    FLOW_NOTIFY_UNESTABLISHED = 0,      /* {1, 0} */
    FLOW_NOTIFY_ESTABLISHED = 1,        /* {0, MTU} */
    FLOW_NOTIFY_CONNECT_FAILED = 2,     /* {3, 0} peer incompatible, {2, 0} handshake timed out */
    FLOW_NOTIFY_DISCONNECT_REQUEST = 3, /* {why, 0}: stop sending, the connection is ending */
    FLOW_NOTIFY_TERMINATED = 4,         /* {why, 0} */
    FLOW_NOTIFY_BLOCKED = 5,            /* {direction, 0} */
    FLOW_NOTIFY_UNBLOCKED = 6           /* {direction, 0} */
};

/* Why a connection ends, the reason of the disconnect request and of the terminated notice: the
 * owner tells its application an orderly goodbye apart from a peer that went silent or reset. */
enum {
    FLOW_END_ORDERLY = 0,
    FLOW_END_TIMED_OUT = 2, /* the peer went silent, or a retransmission limit was reached */
    FLOW_END_RESET = 4      /* the peer reset the connection */
};

typedef struct flowNotifyInfo {
    uint64_t reason; /* or the direction */
    uint64_t mtu;
} flowNotifyInfo_t;

/* Called on the thread that holds the flow's lock. */
typedef void (*flowNotify_t)(uint32_t flow, void* context, uint32_t code, const flowNotifyInfo_t* info);

typedef struct flowContext {
    uint32_t number;     /* the flow table's number; written there */
    uint32_t baseLayer;  /* every unit of the flow is made with this layer (6) ... */
    flowNotify_t notify; /* set by the owner */
    void* notifyContext; /* the owner's context, also handed to the packet queues */
    uint32_t protocol;   /* ... and this protocol (8) */
    uint32_t reserved;
    uint64_t mtu;                          /* payload bytes per unit, after the library's own overhead */
    ipq_schema_t* schema;                  /* the packet schema provider (API 12) */
    pipelineContext_t* pipeline;           /* none until a pipeline is chosen */
    struct controlChannel* controlChannel; /* made on first need */
    stats_api_t* stats;
    statsInstance_t* statistics;
    vessaFlow_t* wire; /* secrets and providers of the packet code; owned */
    void* lock;        /* the flow table's; do not touch */
} flowContext_t;

/* Events and the class hooks they call. */
enum {
    FLOW_EVENT_NONE = 0,
    FLOW_EVENT_HANDSHAKE = 1,     /* handshake hook (remote list or none, slot for the local list or none) */
    FLOW_EVENT_DISCONNECT = 2,    /* disconnect hook (cleanup status word or none, none) */
    FLOW_EVENT_INGRESS_CHECK = 3, /* ingress-data check hook (none, none) */
    FLOW_EVENT_SERVICE = 4,       /* service hook (received message or none, message being built or none) */
    FLOW_EVENT_EGRESS_APU = 5,    /* egress unit hook */
    FLOW_EVENT_INGRESS_APU = 6,   /* ingress unit hook */
    FLOW_EVENT_TIMER = 7,         /* timer hook (pipeline timer record, none) */
    FLOW_EVENT_TEST = 8,          /* test hook, as passed */
    FLOW_EVENT_IOCTL = 9          /* ioctl hook (record to apply or none, record to fill or none) */
};

/* Skip masks the library dispatches its events with (class flags of the features left out). */
enum {
    FLOW_SKIP_HANDSHAKE = 2,
    FLOW_SKIP_DISCONNECT = 4,
    FLOW_SKIP_SERVICE = 8,
    FLOW_SKIP_INGRESS_CHECK = 64,
    FLOW_SKIP_IOCTL = 0
};

/* One piece of work on a flow. The output chains hold units that left the pipeline (the chain's
 * head keeps its last unit in chainLast, every unit the next in chainNext); the walk that ends the
 * work hands them to the packet queues. */
typedef struct eventContext {
    uint32_t direction;
    flowContext_t* flow;
    uint32_t event;
    pipelineContext_t* pipeline;
    featureInstance_t* current;
    uint8_t invalidEvent; /* set when the control channel rejected the event */
    apu_t* egressChain;
    apu_t* ingressChain;
} eventContext_t;

typedef int (*featureEventHook_t)(eventContext_t* context, void* input, void* output);

/* The ioctl record; id 1: get asks for the per-unit overhead, set announces the payload MTU; id 2:
 * get asks for the bytes the features hold in order for the application and have not handed up
 * yet (each adds its own). */
enum { FEATURE_IOCTL_MTU = 1, FEATURE_IOCTL_INGRESS_HELD = 2 };

typedef struct featureIoctl {
    uint32_t id;
    uint64_t value;
} featureIoctl_t;

/* Sets the flow up: layer 6 and protocol 8, MTU, providers, wire state, statistics object, and the
 * pipeline from the configuration's "fcfg_core_pipeline_features" or the default; the remaining
 * settings of the configuration are then applied to the new instances. 0, 1 (a feature could not
 * be made: the flow keeps an empty or partial pipeline) or 2 (no memory). */
int initializeFlowContext(flowContext_t* flow, dtreeContext_t* configuration);
/* Control channel, pipeline, statistics object and wire state, in that order. */
void uninitializeFlowContext(flowContext_t* flow);
/* The flow-table destructor form of uninitializeFlowContext. */
void flowContextRelease(void* flow);

/* 0 when every get handler went on, else 1. */
int getFlowContextConfiguration(flowContext_t* flow, dtreeContext_t* context);
/* 0 applied, 1 a set handler stopped, 7 a validate handler refused (nothing applied). */
int setFlowContextConfiguration(flowContext_t* flow, dtreeContext_t* context);
/* Recomputes the payload MTU (base-layer MTU less the features' overhead) and announces it. */
void updateFlowContextMTU(flowContext_t* flow);
/* A new unit with the flow's base layer, or none. */
apu_t* flowContextCreateApu(flowContext_t* flow);

/* The lock pair of the flow's timer groups: context is the flow number. */
void* lockable_flow_lock(void* flowNumber);
void lockable_flow_unlock(void* flow);

/* Fills direction 0, the flow, event 0 and its pipeline, clears the rest. */
void prepareContext(eventContext_t* context, flowContext_t* flow);
/* Tells the owner, when it has a callback. */
void flowContextNotify(flowContext_t* flow, uint32_t code, uint64_t reason, uint64_t mtu);

/* Calls each instance's hook for the event in the context's direction (egress first to last,
 * ingress last to first); a class whose flags meet the skip mask, or that has no hook, gets the
 * default handler instead (or counts as 1). Stops at the first result other than 1 and leaves that
 * instance current. The last result; 1 for an empty pipeline. */
int dispatchEvent(eventContext_t* context, uint32_t event, uint64_t skipMask, featureEventHook_t defaultHandler,
                  void* input, void* output);
/* The same from the given instance; 1 when none is given. */
int dispatchEventFrom(eventContext_t* context, featureInstance_t* first, uint32_t event, uint64_t skipMask,
                      featureEventHook_t defaultHandler, void* input, void* output);

/* Runs a unit through the pipeline in its direction, then the other way for whatever the hooks
 * queued back; output goes to the packet queues. The pipeline owns the unit. */
void dispatchEgressApu(eventContext_t* context, apu_t* unit);
void dispatchIngressApu(eventContext_t* context, apu_t* unit);
/* Runs the timer hook of the record's instance; with the walk switch set, the units it queued. */
void dispatchTimerEvent(eventContext_t* context, pipelineTimer_t* record);
/* Processes each instance's queue for the direction from first onwards, then flushes the output. */
void walkApuPipelineFrom(eventContext_t* context, uint32_t direction, featureInstance_t* first);

/* Dispatches an ioctl; the get zeroes record, sets the id and lets every feature add its share. */
int featureIoctlEventGet(eventContext_t* context, uint32_t id, featureIoctl_t* record);
int featureIoctlEventSet(eventContext_t* context, uint32_t id, featureIoctl_t* record);

/* Units handed to the packet queues, and those they refused (freed here). */
uint64_t flowContextEnqueuedUnits(void);
uint64_t flowContextRefusedUnits(void);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_FLOW_CONTEXT_H */
