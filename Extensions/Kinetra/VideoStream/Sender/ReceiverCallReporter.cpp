#include "ReceiverCallReporter.h"

#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"

namespace {

constexpr int kConnectionGone = 2;
constexpr int kOtherFailure = 0;

// Ends one call on the thread Ice hands its outcome to.
class CallCompletion : public IceUtil::Shared {
public:
    CallCompletion(std::shared_ptr<ReceiverCallReporter> reporter, ReceiverCallReporter::End end)
        : m_reporter(std::move(reporter)), m_end(std::move(end))
    {
    }

    void completed(const Ice::AsyncResultPtr& result)
    {
        try {
            m_end(result);
        } catch (const std::exception& failure) {
            m_reporter->report(failure);
        }
    }

private:
    std::shared_ptr<ReceiverCallReporter> m_reporter;
    ReceiverCallReporter::End m_end;
};

} // namespace

ReceiverCallReporter::ReceiverCallReporter(ConnectionHolder holder) : m_holder(std::move(holder))
{
    if (m_holder.connection == nullptr) {
        throw Utilities::Exception("ReceiverCallReporter needs a valid connection");
    }
}

Ice::CallbackPtr ReceiverCallReporter::callback(End end)
{
    IceUtil::Handle<CallCompletion> completion = new CallCompletion(shared_from_this(), std::move(end));
    return Ice::newCallback(completion, &CallCompletion::completed);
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
