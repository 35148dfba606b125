#include "receiver/session/RequestImageUpdateThread.h"

#include <chrono>
#include <thread>

namespace Receiver {

ReceiverSession::RequestImageUpdateThread::RequestImageUpdateThread(ReceiverSession& session) : m_session(session) {}

IceUtil::ThreadControl ReceiverSession::RequestImageUpdateThread::start()
{
    m_running.store(true);
    try {
        return IceUtil::Thread::start();
    } catch (...) {
        m_running.store(false);
        throw;
    }
}

void ReceiverSession::RequestImageUpdateThread::stop()
{
    {
        IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
        m_stop = true;
        m_monitor.notifyAll();
    }
    while (m_running.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ReceiverSession::RequestImageUpdateThread::readyForImageUpdate()
{
    IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
    m_ready = true;
    m_monitor.notifyAll();
}

bool ReceiverSession::RequestImageUpdateThread::waitForWork()
{
    IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
    while (!m_ready && !m_stop) {
        m_monitor.wait();
    }
    m_ready = false;
    return m_stop;
}

bool ReceiverSession::RequestImageUpdateThread::isStopped()
{
    IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
    return m_stop;
}

void ReceiverSession::RequestImageUpdateThread::run()
{
    while (!isStopped()) {
        if (waitForWork()) {
            break;
        }
        if (!m_session.isConnected()) {
            continue;
        }
        m_session.sendImageRequests();
    }
    // The last touch of this object by its own thread: stop() may return and the session go.
    m_running.store(false);
}

} // namespace Receiver
