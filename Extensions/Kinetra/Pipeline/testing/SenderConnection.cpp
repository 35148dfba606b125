#include "SenderConnection.h"

#include "Properties/IProperties.h"

#include <atomic>

namespace SenderTesting {

namespace {

std::atomic<int> g_connections{0};

} // namespace

SenderConnection::SenderConnection(std::shared_ptr<INetwork> network, int role,
                                   std::shared_ptr<Utilities::IProperties> props,
                                   std::shared_ptr<Utilities::Statistics> statistics)
    : m_id(std::to_string(++g_connections)), m_role(role), m_properties(std::move(props)),
      m_statistics(std::move(statistics))
{
    net = std::move(network);
}

void SenderConnection::reportIssue(IssuerRecommendation recommendation, const std::string& reporter,
                                   const std::string& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_issues.push_back({static_cast<int>(recommendation), reporter, message});
    m_reported.notify_all();
}

bool SenderConnection::waitForIssues(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_reported.wait_for(lock, timeout, [&] { return m_issues.size() >= count; });
}

std::vector<SenderIssue> SenderConnection::issues() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_issues;
}

void SenderConnection::set(const std::string& key, const std::string& value)
{
    m_properties->setPropertyValue(key, value, Utilities::IProperty::CODE);
}

} // namespace SenderTesting
