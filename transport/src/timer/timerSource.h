/*
 * The timer source (API 4, `timer_source_api`, "timer_source_api_provider"): owns the library's
 * "Timer" thread. One client (the timer service) sets a sink, asks for a wake-up at an absolute
 * deadline or cancels it; the thread calls the sink once each requested deadline has passed.
 * Times are signed 64-bit nanoseconds of the OS interface's monotonic tick clock.
 *
 * Any thread may request or cancel. The sink and the cancel function run on the "Timer" thread
 * without the source's mutex, so they may request again. Clearing the sink stops and joins the
 * thread; it must not be called from the thread itself (it is refused there).
 */
#ifndef VESSA_TIMER_SOURCE_H
#define VESSA_TIMER_SOURCE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*timerSourceSink_t)(int64_t requestTime, int64_t deadline, int64_t now);
typedef void (*timerSourceCancel_t)(int64_t now);

typedef struct timer_source_api {
    int64_t (*get_time)(void);
    /* Status codes: 0 done; 1 the source is not set up, or a stop asked for by the timer thread
     * itself (it cannot join itself); 2 the thread or its semaphore cannot be made (the sink stays
     * unset). The other three give 0, or 1 when the source is not set up. */
    int (*set_sink)(timerSourceSink_t sink);
    int (*set_cancel)(timerSourceCancel_t cancel);
    int (*request_cancel)(void);
    int (*request_next)(int64_t now, int64_t delay);
} timer_source_api_t;

int init_timer_source_api_provider(timer_source_api_t* record);
int uninit_timer_source_api_provider(timer_source_api_t* record);

int64_t timer_source_get_time(void);
int timer_source_set_sink(timerSourceSink_t sink);
int timer_source_set_cancel(timerSourceCancel_t cancel);
int timer_source_request_cancel(void);
int timer_source_request_next(int64_t now, int64_t delay);

/* Two-step form of clearing the sink, for callers that must not hold the mutex across the join;
 * exported from the shared library, which does not call them itself. */
void delete_timer_thread_start(void);
void delete_timer_thread_end(void);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_TIMER_SOURCE_H */
