#include "SenderPingWatch.h"

#include "utilities/SyncPulse/SyncPulseTime.h"

#include <Ice/Exception.h>
#include <Ice/OutgoingAsync.h>
#include <IceUtil/Shared.h>

#include <climits>
#include <condition_variable>
#include <exception>

namespace Receiver {

// What one connection's pings found; shared with the callback of a ping still outstanding, which
// may answer after the watch was reset or has gone.
class SenderPingWatch::Answers : public IceUtil::Shared {
public:
    Answers() : m_record(INT_MAX, INT_MAX) {}

    Utilities::SyncPulseTime& record() { return m_record; }

    // True when this call is the one to start the next ping.
    bool claimPing()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_outstanding) {
            return false;
        }
        m_outstanding = true;
        return true;
    }

    void completed(const Ice::AsyncResultPtr& result)
    {
        std::exception_ptr failure;
        try {
            result->getProxy()->end_ice_ping(result);
            m_record.sync();
        } catch (const Ice::Exception&) {
            failure = std::current_exception();
        }
        finish(failure);
    }

    void finish(std::exception_ptr failure)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_outstanding = false;
            m_failure = failure;
            m_ping = nullptr;
        }
        m_answered.notify_all();
    }

    void waitForAnswer(std::chrono::milliseconds wait)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_answered.wait_for(lock, wait, [this] { return !m_outstanding; });
    }

    void track(const Ice::AsyncResultPtr& ping)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_outstanding) {
            m_ping = ping;
        }
    }

    // Cancels the outstanding ping: a connection closed gracefully waits for every call still
    // outstanding on it.
    void abandon()
    {
        Ice::AsyncResultPtr ping;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ping = m_ping;
            m_ping = nullptr;
        }
        if (ping) {
            ping->cancel();
        }
    }

    void rethrowFailure()
    {
        std::exception_ptr failure;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            failure = m_failure;
            m_failure = nullptr;
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

private:
    Utilities::SyncPulseTime m_record;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    bool m_outstanding = false;
    std::exception_ptr m_failure;
    Ice::AsyncResultPtr m_ping;
};

SenderPingWatch::SenderPingWatch() : m_answers(new Answers) {}

SenderPingWatch::~SenderPingWatch() = default;

IceUtil::Handle<SenderPingWatch::Answers> SenderPingWatch::current()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_answers;
}

void SenderPingWatch::reset()
{
    IceUtil::Handle<Answers> previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        previous = m_answers;
        m_answers = new Answers;
    }
    previous->abandon();
}

int SenderPingWatch::check(const Ice::ObjectPrx& sender, int warningMs, int errorMs, std::chrono::milliseconds wait)
{
    const IceUtil::Handle<Answers> answers = current();
    Utilities::SyncPulseTime& record = answers->record();
    record.setWarningThreshold(warningMs);
    record.setErrorThreshold(errorMs);
    if (!record.isActive()) {
        record.sync();
    }
    answers->rethrowFailure();
    if (answers->claimPing()) {
        try {
            const Ice::ObjectPrx bounded = errorMs > 0 ? sender->ice_invocationTimeout(errorMs) : sender;
            answers->track(bounded->begin_ice_ping(Ice::newCallback(answers, &Answers::completed)));
        } catch (const Ice::Exception&) {
            answers->finish(nullptr);
            throw;
        }
        answers->waitForAnswer(wait);
        answers->rethrowFailure();
    }
    return record.status();
}

} // namespace Receiver
