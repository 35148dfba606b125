#include "OwnerThreadQueue.h"

#include "utilities/Log/LogStream.h"

#include <IceUtil/Exception.h>

#include <QThread>

namespace Receiver {

OwnerThreadQueue::OwnerThreadQueue() = default;

OwnerThreadQueue::~OwnerThreadQueue() = default;

bool OwnerThreadQueue::isOwnerThread() const
{
    return QThread::currentThread() == thread();
}

void OwnerThreadQueue::post(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(std::move(work));
    }
    QMetaObject::invokeMethod(this, "runPending", Qt::QueuedConnection);
}

void OwnerThreadQueue::runPending()
{
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        work.swap(m_pending);
    }
    for (const std::function<void()>& call : work) {
        try {
            call();
        } catch (const IceUtil::NullHandleException&) {
            LOG_DEBUG("no keyboard and mouse session yet: nothing to send");
        } catch (const std::exception& ex) {
            LOG_ERROR("sending to the keyboard and mouse session failed: " << ex.what());
        }
    }
}

} // namespace Receiver
