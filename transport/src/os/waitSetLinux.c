/* Wait sets over level-triggered epoll; single-descriptor waits over poll. */
#include "transport/src/os/waitSet.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <time.h>
#include <unistd.h>

/* epoll reports at most this many events per call; callers asking for more get several calls'
 * worth only across waits, which keeps the stack buffer bounded. */
enum { WAIT_SET_BATCH = 128 };

/* The epoll instance is the whole state: user data lives in the kernel's registrations, so there
   is no list here to keep in step. */
struct waitSet {
    int epollFd;
};

waitSet_t* waitSetCreate(void)
{
    waitSet_t* set = calloc(1, sizeof(*set));
    if (set == NULL) {
        errno = ENOMEM;
        return NULL;
    }
    /* Close-on-exec keeps the descriptor out of programs the process starts. */
    set->epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (set->epollFd < 0) {
        /* free may change errno, and the caller is to see why epoll_create1 failed. */
        int saved = errno;
        free(set);
        errno = saved;
        return NULL;
    }
    return set;
}

void waitSetClose(waitSet_t* set)
{
    if (set == NULL) {
        return;
    }
    close(set->epollFd);
    free(set);
}

/* Shared by both ways of adding; extra is what tells them apart. EPOLLRDHUP has to be asked for,
   while hang-up and error are reported regardless. Only the user data pointer is registered, so an
   event does not name its descriptor. */
static int addWatched(waitSet_t* set, int fd, void* userData, uint32_t extra)
{
    struct epoll_event ev;
    if (set == NULL) {
        errno = EINVAL;
        return -1;
    }
    ev.events = EPOLLIN | EPOLLRDHUP | extra;
    ev.data.ptr = userData;
    return epoll_ctl(set->epollFd, EPOLL_CTL_ADD, fd, &ev) == 0 ? 0 : -1;
}

int waitSetAddReadable(waitSet_t* set, int fd, void* userData)
{
    return addWatched(set, fd, userData, 0);
}

int waitSetAddEdgeReadable(waitSet_t* set, int fd, void* userData)
{
    return addWatched(set, fd, userData, EPOLLET);
}

int waitSetRemove(waitSet_t* set, int fd)
{
    if (set == NULL) {
        errno = EINVAL;
        return -1;
    }
    return epoll_ctl(set->epollFd, EPOLL_CTL_DEL, fd, NULL) == 0 ? 0 : -1;
}

/* An end of file also counts as readable, so a caller that looks only for readability still
   receives and finds the end: EPOLLRDHUP alone gives 2 + 1 = 3. An error alone gives 4, without
   the readable flag. */
static uint32_t flagsOf(uint32_t ready)
{
    uint32_t flags = 0;
    if (ready & EPOLLIN) {
        flags |= WAIT_EVENT_READABLE;
    }
    if (ready & (EPOLLHUP | EPOLLRDHUP)) {
        flags |= WAIT_EVENT_EOF | WAIT_EVENT_READABLE;
    }
    if (ready & EPOLLERR) {
        flags |= WAIT_EVENT_ERROR;
    }
    return flags;
}

int waitSetWait(waitSet_t* set, waitEvent_t* events, int maxEvents, int timeoutMs)
{
    struct epoll_event ready[WAIT_SET_BATCH];
    int count;
    int i;
    if (set == NULL || events == NULL || maxEvents <= 0) {
        errno = EINVAL;
        return -1;
    }
    /* A request for 500 is served as 128, the size of ready; descriptors left over stay pending
       for the next wait. */
    if (maxEvents > WAIT_SET_BATCH) {
        maxEvents = WAIT_SET_BATCH;
    }
    count = epoll_wait(set->epollFd, ready, maxEvents, timeoutMs < 0 ? -1 : timeoutMs);
    if (count < 0) {
        return -1;
    }
    for (i = 0; i < count; ++i) {
        events[i].userData = ready[i].data.ptr;
        events[i].flags = flagsOf(ready[i].events);
        /* epoll does not say which error a registration hit; the descriptor's pending error is what
         * the next receive on it reports. */
        events[i].error = (ready[i].events & EPOLLERR) ? EIO : 0;
    }
    return count;
}

/* Whole milliseconds, rounded down; the cast keeps the multiplication in 64 bits. */
static int64_t monotonicMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

int waitForReadable(int fd, int timeoutMs, uint32_t* flags)
{
    /* The deadline is fixed once, so interruptions do not extend the wait: 1000 ms interrupted
       after 300 continues with 700. A negative time-out has no deadline, and the 0 is never used. */
    const int64_t deadline = timeoutMs < 0 ? 0 : monotonicMs() + timeoutMs;
    for (;;) {
        struct pollfd watched = {fd, POLLIN, 0};
        int left = timeoutMs < 0 ? -1 : (int)(deadline - monotonicMs());
        int rc;
        /* An interruption can end past the deadline, and poll would take the negative remainder as
           no limit. */
        if (timeoutMs >= 0 && left < 0) {
            left = 0;
        }
        rc = poll(&watched, 1, left);
        if (rc < 0 && errno == EINTR) {
            continue;
        }
        if (rc < 0) {
            return -1;
        }
        if (rc == 0) {
            return 0;
        }
        /* poll counts a descriptor that is not open as ready, so this has to be turned into a
           failure before reporting success. */
        if (watched.revents & POLLNVAL) {
            errno = EBADF;
            return -1;
        }
        /* Translated to epoll bits so that flagsOf serves both kinds of wait. A half-closed peer
           is not asked for here and shows as plain readability; *flags is written only on success. */
        if (flags != NULL) {
            *flags = flagsOf((uint32_t)((watched.revents & POLLIN ? EPOLLIN : 0) |
                                        (watched.revents & POLLHUP ? EPOLLHUP : 0) |
                                        (watched.revents & POLLERR ? EPOLLERR : 0)));
        }
        return 1;
    }
}
