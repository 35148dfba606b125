#pragma once

#include "Extensions/Kinetra/Pipeline/testing/SenderIssue.h"
#include "receiver/connection/contract/testing/NullConnection.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace SenderTesting {

// One sending connection: its network on the sender's side, its role (1 primary), a property
// subtree of the sender's settings, its statistics and every issue reported. Each one made in a
// process has an id of its own ("1", "2", ...), as a sender's connections do. Any thread.
class SenderConnection : public NullConnection {
public:
    SenderConnection(std::shared_ptr<INetwork> network, int role, std::shared_ptr<Utilities::IProperties> props,
                     std::shared_ptr<Utilities::Statistics> statistics);
    std::string getId() override { return m_id; }
    std::int32_t role() override { return m_role; }
    std::shared_ptr<Utilities::IProperties> properties() override { return m_properties; }
    std::shared_ptr<Utilities::Statistics> stats() override { return m_statistics; }
    void reportIssue(IssuerRecommendation recommendation, const std::string& reporter,
                     const std::string& message) override;
    std::vector<SenderIssue> issues() const;
    // Waits until at least count issues have been reported: false when the time-out passes first.
    bool waitForIssues(std::size_t count, std::chrono::milliseconds timeout) const;
    // Sets one of the connection's settings as code does.
    void set(const std::string& key, const std::string& value);

private:
    std::string m_id;
    int m_role;
    std::shared_ptr<Utilities::IProperties> m_properties;
    std::shared_ptr<Utilities::Statistics> m_statistics;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_reported;
    std::vector<SenderIssue> m_issues;
};

} // namespace SenderTesting
