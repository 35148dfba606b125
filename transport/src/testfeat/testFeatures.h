/*
 * Two self-test pipeline features that exercise the feature framework: "test1" (number 5, public
 * id 62, weight 10) and "test2" (number 6, public id 63, weight 20). No media type carries them by
 * default; a flow has them only when its feature set asks. They pass every unit through unchanged
 * while logging the hooks, add a fixed block to service reports, answer the overhead query and
 * keep a nested tree of settings with validation.
 *
 * Threads: hooks under the flow's lock, global settings under the global configuration lock.
 * Logging in category 20.
 */
#ifndef VESSA_TEST_FEATURES_H
#define VESSA_TEST_FEATURES_H

#include "transport/src/pipeline/pipeline.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TESTFEAT_CATEGORY 20
#define TESTFEAT_HEADER_OVERHEAD 4
#define TESTFEAT_SERVICE_BYTES 16
#define TESTFEAT_HANDSHAKE_BYTES 7
#define TESTFEAT_STATS_BYTES 48
#define TESTFEAT_CLASS_FLAGS                                                                                           \
    (FEATURE_FLAG_STICKY | FEATURE_FLAG_NO_HANDSHAKE | FEATURE_FLAG_NO_DISCONNECT | FEATURE_FLAG_NO_SERVICE)

/* The global settings, with their defaults in the class record. */
typedef struct testGlobalSettings {
    uint16_t setting0;
    uint32_t setting1;
    uint8_t setting2;
    uint8_t setting3[6];
    int8_t br2Setting2;
} testGlobalSettings_t;

typedef struct testInstance {
    uint8_t setting0;
    uint32_t br1Setting1;
    uint32_t stats[TESTFEAT_STATS_BYTES / 4];
    /* test1: a timer in its class's group; test2: a group of its own with one timer, the one that
     * delays the disconnect cleanup. */
    struct group* group;
    struct pipelineTimer* timer;
} testInstance_t;

/* The global settings as they stand (for inspection). */
const testGlobalSettings_t* testFeatureGlobalSettings(void);

/* The service hook of both features: adds the 16-byte block to an outgoing report, reads (logs) the
 * peer's. Like the handshake hook, reached only by a dispatch that includes the features. */
int testFeatureServiceHook(eventContext_t* context, void* received, void* building);

/* The handshake hook of both features: inserts the fixed 7-byte block into the local list, reads
 * (logs) the peer's from a negotiated remote list. The class flags leave handshakes to the library,
 * so this runs only when a dispatch includes the features. */
int testFeatureHandshakeHook(eventContext_t* context, void* remote, void* local);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_TEST_FEATURES_H */
