/*
 * The library's built-in self-tests (API 18, `test_api`, "test_api_provider", version 1), for a
 * test harness: run_apu_test_unit (number) runs one test, logs its progress in category 0 and
 * returns 0 when it passed. Carried tests: 7 state machine, 10 timers, 12 object store, 13 core
 * lock churn, 15 and 16 reader-writer locks (core lock and OS lock), 17 randomised timer service,
 * 444 logging, 666 none. Any other number logs "Unrecognized case id".
 *
 * Runs on the caller's thread and starts its own threads through the sample OS interface, which it
 * joins before returning. Needs the registry's providers to be running.
 */
#ifndef VESSA_TEST_API_H
#define VESSA_TEST_API_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TEST_API_VERSION 1

typedef struct test_api {
    int (*run_apu_test_unit)(uint32_t test);
    uint32_t version;
} test_api_t;

int init_test_api_provider(test_api_t* record);
int select_test_api(void* provider, unsigned count, va_list criteria);

/* Scales the pauses and lock holds of the tests, in percent (100 by default, at least 1), so that
 * a harness can run the lock tests quickly. */
void testApiSetTimeScale(uint32_t percent);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_TEST_API_H */
