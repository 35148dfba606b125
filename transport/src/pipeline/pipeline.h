/*
 * The feature pipeline: every flow's units pass an ordered chain of feature instances. A feature is
 * a class registered once at module start with a number (its bit in every feature mask), a name, a
 * weight (its place in every pipeline), a public identifier (handshake, service messages,
 * configuration keys), flags and hooks. Egress units travel from the first instance to the last and
 * then to the network, ingress units from the last to the first and then to the application. A
 * hook hands a unit on with pipelineAdvanceApuEgress / pipelineAdvanceApuIngress, keeps it, or frees
 * it. Features also get timers: a group keyed to the flow whose callbacks run under the flow's lock
 * and become timer events (flowContext.h).
 *
 * Threads: registration runs during module start and stop only; the descriptor list is read-only
 * in between. Everything else runs under the flow's lock. Results: 0 success, 1 a feature could not
 * be made, 2 no memory, 7 refused; hooks answer 1 to go on and 0 to stop.
 */
#ifndef VESSA_PIPELINE_H
#define VESSA_PIPELINE_H

#include "transport/src/core/apiRegistry.h"
#include "transport/src/flow/flowContext.h"
#include "transport/src/timer/timerService.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Feature numbers: the bit index in every feature mask. */
enum {
    FEATURE_VESSAEP = 1,
    FEATURE_BLOCKFEC = 2,
    FEATURE_PBENC = 3,
    FEATURE_NETMON = 4,
    FEATURE_TEST1 = 5,
    FEATURE_TEST2 = 6,
    FEATURE_NUMBERS = 64
};

/* Public identifiers: on the wire and in configuration keys (0 to 63). */
enum {
    FEATURE_ID_VESSAEP = 1,
    FEATURE_ID_NETMON = 2,
    FEATURE_ID_BLOCKFEC = 3,
    FEATURE_ID_PBENC = 4,
    FEATURE_ID_TEST1 = 62,
    FEATURE_ID_TEST2 = 63
};

#define FEATURE_BIT(number) (1ull << (number))

/* Class flags. */
enum {
    FEATURE_FLAG_STICKY = 1,           /* kept, as optional, when a new configuration drops it */
    FEATURE_FLAG_NO_HANDSHAKE = 2,     /* served by the default handshake handler */
    FEATURE_FLAG_NO_DISCONNECT = 4,    /* left out of disconnect events */
    FEATURE_FLAG_NO_SERVICE = 8,       /* left out of service events */
    FEATURE_FLAG_BLOCKS_EGRESS = 16,   /* may hold egress back (no-advance) */
    FEATURE_FLAG_BLOCKS_INGRESS = 32,  /* may hold ingress back */
    FEATURE_FLAG_NO_INGRESS_CHECK = 64 /* left out of ingress-data checks */
};

typedef struct featureClass featureClass_t;

/* A unit hook takes the unit: it hands it on, keeps it or frees it. */
typedef int (*featureUnitHook_t)(eventContext_t* context, apu_t* unit);

/* One static record per feature; the feature's class initialisation fills it, registration
 * writes name and number. Any hook may be null. The instance constructor runs with the new
 * instance current and gives its private data (null: the instance cannot be made); the
 * destructor releases it. */
struct featureClass {
    const char* name;
    uint64_t number;
    uint32_t publicId;
    uint8_t minVersion;
    uint8_t maxVersion;
    uint64_t flags;
    int (*classInit)(featureClass_t* featureClass);
    int (*classShutdown)(featureClass_t* featureClass);
    void* (*construct)(eventContext_t* context);
    void (*destruct)(eventContext_t* context);
    featureUnitHook_t egress;
    featureUnitHook_t ingress;
    featureEventHook_t handshake;
    featureEventHook_t disconnect;
    featureEventHook_t ingressCheck;
    featureEventHook_t service;
    featureEventHook_t timer;
    featureEventHook_t test;
    featureEventHook_t ioctl;
    void* classData; /* the feature's own */
};

/* One feature of one flow. Queues link units through queueNext. */
struct featureInstance {
    featureClass_t* featureClass;
    void* data; /* from the constructor */
    apu_t* egressFirst;
    apu_t* egressLast;
    apu_t* ingressFirst;
    apu_t* ingressLast;
    uint8_t noAdvanceEgress;
    uint8_t noAdvanceIngress;
    uint8_t required;          /* 1 asked for as required, 0 as optional */
    uint8_t handshakeResult;   /* bit 0 the peer requires it, bit 1 the peer prefers it */
    uint8_t peerMinVersion;    /* 0xFF until a handshake */
    uint8_t peerMaxVersion;    /* 0xFF until a handshake */
    uint8_t negotiatedVersion; /* 0xFF until a handshake */
    featureInstance_t* nextEgressBlocker;
    featureInstance_t* nextIngressBlocker;
    featureInstance_t* next;
    featureInstance_t* previous;
};

/* One per flow: the masks it was built from (by feature number), its blockers, the feature a
 * disconnect cleanup waits for, and the instances in weight order. */
struct pipelineContext {
    uint64_t required;
    uint64_t preferred; /* carried, never set by building */
    uint64_t optional;
    featureInstance_t* egressBlocker;
    featureInstance_t* ingressBlocker;
    featureInstance_t* busyFeature;
    uint8_t busyProgress;
    featureInstance_t* first;
    featureInstance_t* last;
};

/* A feature's timer; arming records the flow, direction, argument and the current instance. */
struct pipelineTimer {
    group_timer_t* timer;
    uint8_t walk; /* 1: process the units the timer hook queued, both ways */
    flowContext_t* flow;
    uint32_t direction;
    uint64_t argument;
    featureInstance_t* instance;
};

/* Registration (module start). 0, 2 no memory, 7 the number is taken. */
int registerPipelineFeature(uint64_t number, const char* name, uint64_t weight, featureClass_t* featureClass);
int unregisterPipelineFeature(uint64_t number);
featureClass_t* getPipelineFeatureClass(uint32_t publicId);
featureInstance_t* getPipelineFeature(flowContext_t* flow, uint32_t publicId);
/* callback(class, enabled word, argument) for every registered feature in weight order; 0. */
int foreachFeatureDefinition(void (*callback)(featureClass_t* featureClass, uint64_t enabled, void* argument),
                             void* argument);
/* callback(context, argument) for every instance in the direction's order, each made current;
 * the current instance is restored afterwards. 0. */
int foreachPipelineFeature(eventContext_t* context, uint32_t direction,
                           void (*callback)(eventContext_t* context, void* argument), void* argument);
/* Every registered feature required, none preferred or optional. */
void pipelineGetDefaultPipeline(uint64_t* required, uint64_t* preferred, uint64_t* optional);

/* Building. 0, 1 an instance constructor failed (the instances made so far stay), 2 no memory. */
int pipelineInitializeDefaultPipeline(flowContext_t* flow);
/* Builds or rebuilds in place: instances of features that stay keep their state and place. */
int pipelineInitializePipeline(flowContext_t* flow, uint64_t required, uint64_t preferred, uint64_t optional);
int pipelineUninitializePipeline(flowContext_t* flow);

/* Units: the pipeline owns a unit from here on. */
void pipelineEnterPipeline(eventContext_t* context, apu_t* unit);
void pipelineAdvanceApuEgress(eventContext_t* context, apu_t* unit);
void pipelineAdvanceApuIngress(eventContext_t* context, apu_t* unit);
/* Into the output chain of the direction; egress units get their trailer closed and serialized. */
void enqueueIntoPacketQueue(eventContext_t* context, uint32_t direction, apu_t* unit);
/* 1 when the current instance may hand a unit on in the direction, 0 when it is held back. */
int pipelineCanAdvanceBeyondCurrent(eventContext_t* context, uint32_t direction);
/* 1 when the current instance's flag changed; the owner hears of it through the flow's blocker. */
int pipelineSetNoAdvanceForCurrent(eventContext_t* context, uint32_t direction, uint8_t value);

/* Timers (scale: TIMER_UNIT_*). Records are released by the timer service through
 * pipelineTimerFree when their timer is removed, also with their group. */
group_t* pipelineCreateTimerGroup(eventContext_t* context, uint32_t scale);
void pipelineDestroyTimerGroup(eventContext_t* context, group_t* group);
pipelineTimer_t* pipelineCreateTimer(eventContext_t* context, group_t* group, uint8_t periodic);
int pipelineDestroyTimer(eventContext_t* context, pipelineTimer_t* record);
void pipelineArmTimer(eventContext_t* context, pipelineTimer_t* record, uint32_t direction, uint32_t interval,
                      uint8_t walk, uint64_t argument);
void pipelineDisarmTimer(eventContext_t* context, pipelineTimer_t* record);
void pipelineTimerFunction(group_t* group, void* flow, group_timer_t* timer, void* record);
void pipelineTimerFree(group_t* group, group_timer_t* timer, void* record);

/* The feature classes the module registers, each filling its record (0 on success). A feature
 * whose class is not part of the build is left out of every pipeline. */
int init_vessaep_feature_t(featureClass_t* featureClass);
int init_blockfec_feature_t(featureClass_t* featureClass);
int init_pbenc_feature_t(featureClass_t* featureClass);
int init_netmon_feature_t(featureClass_t* featureClass);
int init_test1_feature_t(featureClass_t* featureClass);
int init_test2_feature_t(featureClass_t* featureClass);

/* Modules run by the provider registry. */
int init_module_pipeline(module_api_t* record);
int uninit_module_pipeline(module_api_t* record);
int init_module_endpoint_metrics(module_api_t* record);
int uninit_module_endpoint_metrics(module_api_t* record);
int init_module_packet_queues(module_api_t* record);
int uninit_module_packet_queues(module_api_t* record);

/* The packet-queue service the pipeline hands its output to (API 11), cached by the module. */
typedef struct packet_queue_api packet_queue_api_t;
packet_queue_api_t* pipelinePacketQueues(void);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_PIPELINE_H */
