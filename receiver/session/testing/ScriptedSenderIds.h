#pragma once

#include "receiver/session/ISenderIdSource.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Receiver::Testing {

// Answers each id query with what the script returns for that query's number (0 first), or
// throws what the script throws; a stoppable script is also handed the query's stop (which may be
// null). Counts the queries. Any thread.
class ScriptedSenderIds : public ISenderIdSource {
public:
    using Answer = std::function<std::string(int query)>;
    using StoppableAnswer = std::function<std::string(int query, const std::shared_ptr<DialStop>& stop)>;
    explicit ScriptedSenderIds(Answer answer)
        : m_answer([answer = std::move(answer)](int query, const std::shared_ptr<DialStop>&) { return answer(query); })
    {
    }
    explicit ScriptedSenderIds(StoppableAnswer answer) : m_answer(std::move(answer)) {}

    std::string getIdOfSender(const std::string& host, unsigned int port,
                              const std::shared_ptr<DialStop>& stop = nullptr) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_host = host;
            m_port = port;
        }
        return m_answer(m_queries++, stop);
    }
    int queries() const { return m_queries.load(); }
    std::string host() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_host;
    }

private:
    StoppableAnswer m_answer;
    std::atomic<int> m_queries{0};
    mutable std::mutex m_mutex;
    std::string m_host;
    unsigned int m_port = 0;
};

} // namespace Receiver::Testing
