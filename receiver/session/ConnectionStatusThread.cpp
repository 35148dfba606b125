/*
 * Polls the session's connection status in passes and reports a verdict when it differs from the
 * last one recorded. A pass reads the status, turns it into a warning when the device link is
 * connected but not alive, tells the connection and the signals, then sleeps for the period on the
 * monitor. A warning runs the restart check inside the same pass: it asks the sender for its id
 * about once a second and signals a reconnect when the id has changed. stop() raises the flag,
 * wakes the monitor and ends the question in flight.
 */
#include "ConnectionStatusThread.h"

#include "Properties/IPropertyAdapter.h"
#include "receiver/connection/DialStop.h"
#include "receiver/connection/ReceiverConnection.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"

#include <IceUtil/Exception.h>

#include <chrono>
#include <thread>

namespace Receiver {

namespace {

// Lies outside the ConnectionStatus values 0 to 2, so the first pass on a connected session
// reports its status whatever it is.
constexpr int kNoVerdict = -1;

long long elapsedMs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

int errorTimeoutSetting()
{
    // A limit of 0 turns the restart check off, since the elapsed time is never below it.
    int limit = 0;
    Cxx::Internal::fromString<int>()(
        limit,
        Utilities::PropertyAdapterFactory::createPropertyAdapter()->getInternalProperty("Network.Timeout.Error"));
    return limit;
}

std::string hostOf(ReceiverSession& session)
{
    const auto address = session.getSocketAddress();
    return address ? address->hostname() : std::string();
}

} // namespace

ReceiverSession::ConnectionStatusThread::ConnectionStatusThread(ReceiverSession& session, int periodMs)
    : IceUtil::Thread("ConnectionStatus"), m_session(session), m_period(IceUtil::Time::milliSeconds(periodMs))
{
}

void ReceiverSession::ConnectionStatusThread::stop()
{
    std::shared_ptr<DialStop> question;
    {
        IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
        m_stopped.store(true);
        // Copied under the monitor but stopped after its release, so the question's own stop does
        // not run with the monitor held.
        question = m_question;
        m_monitor.notifyAll();
    }
    if (question) {
        question->stop();
    }
}

std::shared_ptr<DialStop> ReceiverSession::ConnectionStatusThread::questionStop()
{
    auto stop = std::make_shared<DialStop>();
    IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
    // stop() can only end the question it finds stored. One that ran before this lock has missed
    // the new question, so the flag is looked at here; one that comes later finds it in
    // m_question.
    if (m_stopped.load()) {
        stop->stop();
    }
    m_question = stop;
    return stop;
}

void ReceiverSession::ConnectionStatusThread::run()
{
    LOG_DEBUG("");
    int last = kNoVerdict;
    while (!m_stopped.load()) {
        try {
            pass(last);
        } catch (const IceUtil::Exception& e) {
            LOG_ERROR(e);
        } catch (...) {
            LOG_ERROR("Unhandled exception");
        }
    }
    // Last: once clear, the session may go.
    m_running.store(false);
}

void ReceiverSession::ConnectionStatusThread::pass(int& last)
{
    ConnectionStatus status = m_session.getConnectionStatus();
    OrvCore::ReceiverSessionIntfPtr factory = m_session.getDeviceFactory();
    // A dead device link raises Ok (0) to Warning (1) but leaves Error (2) alone, so it cannot
    // soften a worse verdict.
    if (factory && factory->isConnected() && !factory->isAlive() && status != ConnectionStatus::Error) {
        status = ConnectionStatus::Warning;
    }
    const int verdict = static_cast<int>(status);
    if (verdict != last && m_session.isConnected()) {
        const std::shared_ptr<ReceiverConnection> connection = m_session.connection();
        switch (status) {
        case ConnectionStatus::Ok:
            if (connection) {
                connection->updateNetworkStatus(NetworkStatus::Connected);
            }
            emit m_session.signalConnectionOk(m_session);
            m_session.connectionOkSignal();
            break;
        case ConnectionStatus::Warning:
            if (connection) {
                connection->updateNetworkStatus(NetworkStatus::Warning);
            }
            LOG_WARN("the sender at " << hostOf(m_session) << " is late; the connection may be lost");
            emit m_session.signalConnectionWarning(m_session);
            m_session.connectionWarningSignal();
            // Runs on this thread and may last for the whole error time-out, so no new status is
            // read until it returns.
            handleConnectionStatusWarning();
            break;
        case ConnectionStatus::Error: {
            if (connection) {
                connection->updateNetworkStatus(NetworkStatus::Disconnecting_Forceful);
            }
            LOG_ERROR("CONNECTION_STATUS_ERROR (" << hostOf(m_session) << ")");
            emit m_session.signalConnectionError(m_session);
            m_session.connectionErrorSignal();
            break;
        }
        }
    }
    {
        IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
        // Checked under the monitor that stop() notifies under; otherwise a stop just before the
        // wait would go unnoticed for a full period.
        if (!m_stopped.load()) {
            m_monitor.timedWait(m_period);
        }
    }
    factory = nullptr;
    // Reached only when nothing above threw, so a pass that failed while reporting leaves the old
    // verdict and the next pass reports the change again.
    last = verdict;
}

void ReceiverSession::ConnectionStatusThread::handleConnectionStatusWarning()
{
    // The reconnect signal carries this cookie, so without one there is nothing to start and the
    // sender is not asked.
    if (!m_session.isReconnectCookieSet()) {
        return;
    }
    LOG_DEBUG("checking for new sender.");
    const int limit = errorTimeoutSetting();
    const auto start = std::chrono::steady_clock::now();
    // Also ends when the thread is stopped, so a session going away never waits out the limit.
    while (elapsedMs(start) < limit && m_session.isConnected() && !m_stopped.load()) {
        const long long before = elapsedMs(start);
        if (handleReconnect()) {
            return;
        }
        const long long spent = elapsedMs(start) - before;
        // Fills each attempt up to a second: a question that took 300 ms is followed by a wait of
        // 700 ms, one that took 1000 ms or more by none. The bound also keeps the wait's length
        // above zero.
        if (spent <= 999) {
            IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
            if (!m_stopped.load()) {
                m_monitor.timedWait(IceUtil::Time::milliSeconds(1000 - spent));
            }
        }
        LOG_DEBUG("been retrying connection to sender for " << elapsedMs(start) << " milliseconds");
    }
    LOG_DEBUG("Finished trying for " << elapsedMs(start) << " milliseconds");
}

// True means that the check is finished, whether or not a reconnect was signalled; false means
// that the sender gave no answer and may be asked again.
bool ReceiverSession::ConnectionStatusThread::handleReconnect()
{
    const auto address = m_session.getSocketAddress();
    const auto source = m_session.collaborators().senderIds;
    if (!address || !source) {
        LOG_ERROR("no way to ask for the sender's id" << (address ? "" : " (no sender address)"));
        return true;
    }
    try {
        const std::string id = source->getIdOfSender(address->hostname(), address->port(), questionStop());
        // The same id means that the known sender is still running and merely late, so no
        // reconnect is needed.
        if (id.empty() || id == m_session.getSenderId()) {
            return true;
        }
        LOG_DEBUG("Sender has restarted. Executing reconnect");
        emit m_session.signalReconnect(m_session, m_session.getReconnectCookie());
        m_session.reconnectingSignal();
        return true;
    } catch (const IceUtil::Exception&) {
        LOG_DEBUG("exception while getting ID of sender");
    } catch (const Utilities::Exception& e) {
        LOG_DEBUG("exception while getting ID of sender: " << e.what());
    }
    return false;
}

} // namespace Receiver
