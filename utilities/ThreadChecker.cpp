/*
 * Binds a checker to one thread through an atomic id, and ends the process with a message when a
 * checked rule is broken. A default id means unbound, and the first check claims it by
 * compare-and-swap. The thread's name is a separate buffer, published through m_named, and serves
 * only the message.
 */
#include "utilities/ThreadChecker.h"

#include <QCoreApplication>
#include <QThread>

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace Utilities {

namespace {

std::string describe(std::thread::id id, const char* name)
{
    std::ostringstream text;
    text << "thread " << id;
    if (name != nullptr && name[0] != '\0')
        text << " \"" << name << "\"";
    return text.str();
}

std::string currentThread()
{
    // Linux limits a thread name to 15 characters and a terminator. The buffer is zeroed first, so
    // a failed lookup leaves an empty name, which describe omits.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return describe(std::this_thread::get_id(), name);
}

[[noreturn]] void fail(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace

bool ThreadChecker::calledOnValidThread() const
{
    const std::thread::id self = std::this_thread::get_id();
    const std::thread::id bound = m_thread.load(std::memory_order_acquire);
    if (bound == self)
        return true;
    if (bound != std::thread::id())
        return false;
    std::thread::id unbound;
    // On failure the exchange writes the id it found into unbound, which the last line then
    // compares.
    if (m_thread.compare_exchange_strong(unbound, self, std::memory_order_acq_rel)) {
        recordName();
        return true;
    }
    // Another thread bound it first.
    return unbound == self;
}

void ThreadChecker::bindToCurrentThread()
{
    // Cleared before the new id is published, so a thread that has read the new id sees no name or
    // the new one, not the old.
    m_named.store(false, std::memory_order_release);
    m_thread.store(std::this_thread::get_id(), std::memory_order_release);
    recordName();
}

void ThreadChecker::detach()
{
    m_named.store(false, std::memory_order_release);
    m_thread.store(std::thread::id(), std::memory_order_release);
}

void ThreadChecker::recordName() const
{
    pthread_getname_np(pthread_self(), m_name, sizeof(m_name));
    m_named.store(true, std::memory_order_release);
}

const char* ThreadChecker::boundThreadName() const
{
    return m_named.load(std::memory_order_acquire) ? m_name : "";
}

bool isOnUiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application == nullptr || QThread::currentThread() == application->thread();
}

namespace ThreadCheck {

void failWrongThread(const char* function, const char* checker, const ThreadChecker& bound)
{
    // The binding is read again here, so the message shows it as it is now, which may differ from
    // what the check found.
    fail(std::string("Thread check failed: ") + function + " ran on " + currentThread() + ", but " + checker +
         " belongs to " + describe(bound.boundThread(), bound.boundThreadName()));
}

void failNotUiThread(const char* function)
{
    fail(std::string("Thread check failed: ") + function + " ran on " + currentThread() +
         ", but it runs on the UI thread only");
}

void failNotHeld(const char* function, const char* lock)
{
    fail(std::string("Lock check failed: ") + function + " ran on " + currentThread() + " without holding " + lock);
}

} // namespace ThreadCheck

} // namespace Utilities
