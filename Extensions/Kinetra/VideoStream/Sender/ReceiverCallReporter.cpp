#include "ReceiverCallReporter.h"

#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"

namespace {

constexpr int kConnectionGone = 2;
constexpr int kOtherFailure = 0;

// Ends one call on the thread Ice hands its outcome to.
class CallCompletion : public IceUtil::Shared {
public:
    CallCompletion(std::shared_ptr<ReceiverCallReporter> reporter, ReceiverCallReporter::End end,
                   std::function<void()> ended)
        : m_reporter(std::move(reporter)), m_end(std::move(end)), m_ended(std::move(ended))
    {
    }

    void completed(const Ice::AsyncResultPtr& result)
    {
        try {
            m_end(result);
        } catch (const std::exception& failure) {
            m_reporter->report(failure);
        }
        // A call that was written ended when it was (sent); this is a failure before that.
        if (m_ended && !result->isSent()) {
            m_ended();
        }
    }

    bool endsWhenSent() const { return static_cast<bool>(m_ended); }

    // A one-way call's success: Ice reports no completion for it.
    void sent(const Ice::AsyncResultPtr&) { m_ended(); }

private:
    std::shared_ptr<ReceiverCallReporter> m_reporter;
    ReceiverCallReporter::End m_end;
    std::function<void()> m_ended;
};

} // namespace

ReceiverCallReporter::ReceiverCallReporter(ConnectionHolder holder) : m_holder(std::move(holder))
{
    if (m_holder.connection == nullptr) {
        throw Utilities::Exception("ReceiverCallReporter needs a valid connection");
    }
}

Ice::CallbackPtr ReceiverCallReporter::callback(End end, std::function<void()> ended)
{
    IceUtil::Handle<CallCompletion> completion =
        new CallCompletion(shared_from_this(), std::move(end), std::move(ended));
    if (!completion->endsWhenSent()) {
        return Ice::newCallback(completion, &CallCompletion::completed);
    }
    return Ice::newCallback(completion, &CallCompletion::completed, &CallCompletion::sent);
}

void ReceiverCallReporter::report(const std::exception& failure)
{
    const bool gone = dynamic_cast<const Ice::ConnectionLostException*>(&failure) != nullptr ||
                      dynamic_cast<const Ice::CloseConnectionException*>(&failure) != nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_open) {
        return;
    }
    m_holder.connection->reportIssue(IssuerRecommendation(gone ? kConnectionGone : kOtherFailure), m_holder.uniqueId,
                                     failure.what());
}

void ReceiverCallReporter::close()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_open = false;
}
