#pragma once

#include <atomic>
#include <thread>

// Thread rules that headers state ("UI thread only", "called with the mutex held") are checked in
// the checked builds: those with a sanitizer and those that keep assert (no NDEBUG). Elsewhere the
// checks compile to nothing but still name what they check, so a renamed member breaks every
// build alike. A build may force either way with -DTELVANE_THREAD_CHECKS=0 or 1.
#ifndef TELVANE_THREAD_CHECKS
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(NDEBUG)
#define TELVANE_THREAD_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TELVANE_THREAD_CHECKS 1
#endif
#endif
#endif
#ifndef TELVANE_THREAD_CHECKS
#define TELVANE_THREAD_CHECKS 0
#endif

namespace Utilities {

// The thread an object belongs to: bound to the first thread that checks it (or that calls
// bindToCurrentThread), then true only there. Lock-free, so any thread may check it, and a check
// from the bound thread costs one atomic load. The bound thread's name is kept for the failure
// message.
class ThreadChecker {
public:
    ThreadChecker() = default;
    ThreadChecker(const ThreadChecker&) = delete;
    ThreadChecker& operator=(const ThreadChecker&) = delete;

    // True on the bound thread; binds an unbound checker to the calling thread first.
    bool calledOnValidThread() const;
    // Binds to the calling thread, whatever it was bound to before.
    void bindToCurrentThread();
    // Unbinds: the next check binds again. For an object made on one thread and handed to the
    // thread it belongs to before its first use there.
    void detach();

    // The bound thread, or a default id while unbound.
    std::thread::id boundThread() const { return m_thread.load(std::memory_order_acquire); }
    // The bound thread's name as the system knows it, or "" while unbound or unnamed.
    const char* boundThreadName() const;

private:
    void recordName() const;

    mutable std::atomic<std::thread::id> m_thread{std::thread::id()};
    // Written by the thread that bound the checker, before m_named; read only after m_named.
    mutable char m_name[16] = {};
    mutable std::atomic<bool> m_named{false};
};

// True on the thread the Qt application object lives on (the UI thread), or anywhere while
// there is no application: code made for the UI thread also runs in tests without one.
bool isOnUiThread();

namespace ThreadCheck {

// Write what was broken to standard error (not the logger, which takes locks of its own) and
// abort: a thread rule broken is a caller's bug, never a condition to recover from.
[[noreturn]] void failWrongThread(const char* function, const char* checker, const ThreadChecker& bound);
[[noreturn]] void failNotUiThread(const char* function);
[[noreturn]] void failNotHeld(const char* function, const char* lock);

} // namespace ThreadCheck

} // namespace Utilities

#if TELVANE_THREAD_CHECKS
// Opens a function that must run on the thread `checker` (a Utilities::ThreadChecker) is bound to.
#define TELVANE_ASSERT_ON_THREAD(checker)                                                                              \
    do {                                                                                                               \
        if (!(checker).calledOnValidThread())                                                                          \
            ::Utilities::ThreadCheck::failWrongThread(__PRETTY_FUNCTION__, #checker, (checker));                       \
    } while (0)
// Opens a function that must run on the UI thread.
#define TELVANE_ASSERT_UI_THREAD()                                                                                     \
    do {                                                                                                               \
        if (!::Utilities::isOnUiThread())                                                                              \
            ::Utilities::ThreadCheck::failNotUiThread(__PRETTY_FUNCTION__);                                            \
    } while (0)
// Opens a function that runs with `lock` held by its caller: any lock with isHeldByCurrentThread()
// (Utilities::CheckedMutex, Crell::Mutex).
#define TELVANE_ASSERT_HELD(lock)                                                                                      \
    do {                                                                                                               \
        if (!(lock).isHeldByCurrentThread())                                                                           \
            ::Utilities::ThreadCheck::failNotHeld(__PRETTY_FUNCTION__, #lock);                                         \
    } while (0)
#else
#define TELVANE_ASSERT_ON_THREAD(checker) static_cast<void>(sizeof((checker).calledOnValidThread()))
#define TELVANE_ASSERT_UI_THREAD() static_cast<void>(0)
#define TELVANE_ASSERT_HELD(lock) static_cast<void>(sizeof((lock).isHeldByCurrentThread()))
#endif
