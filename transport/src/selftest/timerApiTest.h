/* Internal to the self-tests: the randomised timer service test and the shared time scale. */
#ifndef VESSA_TIMER_API_TEST_H
#define VESSA_TIMER_API_TEST_H

#include <stdint.h>

/* Runs the randomised timer service test to its end; 0 when it passed. */
int timerApiRandomTest(void);
/* A pause of the tests, in microseconds after the harness's time scale. */
uint64_t testApiScaledMicroseconds(uint64_t milliseconds);

#endif /* VESSA_TIMER_API_TEST_H */
