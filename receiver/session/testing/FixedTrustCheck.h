/*
 * Answers every check with one stored verdict, whatever host and port are asked about; verdict and
 * counter are atomic, so a test may flip the verdict while another thread is checking.
 */
#pragma once

#include "receiver/session/ISenderTrustCheck.h"

#include <atomic>

namespace Receiver::Testing {

// Trusts, or refuses, every sender; counts the checks.
class FixedTrustCheck : public ISenderTrustCheck {
public:
    explicit FixedTrustCheck(bool trusted) : m_trusted(trusted) {}
    bool isSenderTrusted(const std::string&, unsigned int) override
    {
        ++m_checks;
        return m_trusted.load();
    }
    int checks() const { return m_checks.load(); }
    void setTrusted(bool trusted) { m_trusted.store(trusted); }

private:
    std::atomic<bool> m_trusted;
    std::atomic<int> m_checks{0};
};

} // namespace Receiver::Testing
