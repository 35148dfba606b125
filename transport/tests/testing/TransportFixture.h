// Test support for the transport's module tests: a capture of the library's log output and a
// fixture that starts the real providers the way the core does and stops them again.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VessaTesting {

// Replaces the core's log output with an in-memory capture for the life of the object.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    // Puts the capturing output in the core's table for good. The library's threads read that
    // table without a lock, so a test that starts them and captures later calls this first; a
    // capture then only switches the output on and off.
    static void install();
    std::vector<std::string> lines() const;
    bool contains(const std::string& text) const;
    size_t count(const std::string& text) const;
    void clear();
};

// The memory pools and every built-in provider running, with the captured log.
class TransportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Lets messages of every level through in one category.
    static void openCategory(unsigned long long id);
    // Returns once every timer alarm under way has finished (bounded).
    static void drainTimerThread();

    LogCapture m_log;
};

} // namespace VessaTesting
