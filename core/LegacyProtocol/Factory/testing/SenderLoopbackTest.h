#pragma once

#include "core/LegacyProtocol/Factory/testing/LegacyLoopback.h"
#include "core/LegacyProtocol/testing/TestPki.h"

#include <gtest/gtest.h>

#include <memory>

namespace LegacyProtocol {
namespace Testing {

// A test suite over both protocol halves on loopback: one test CA and one EC P-256 sender
// certificate ("sender.test", localhost, 127.0.0.1) made once per suite, and a fresh, connected
// LegacyLoopback per test in m_loop. Derived fixtures extend SetUp/TearDown and call these first
// and last respectively.
class SenderLoopbackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pki = new TestPki();
        s_ca = s_pki->makeCa("ca", "Test CA", TestPki::KeyType::EcP256);
        s_leaf =
            s_pki->makeLeaf("sender", s_ca, "sender.test", {"DNS:localhost", "IP:127.0.0.1"}, TestPki::KeyType::EcP256);
    }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }

    void SetUp() override
    {
        m_loop = std::make_unique<LegacyLoopback>(s_ca, s_leaf);
        m_loop->connect();
    }

    void TearDown() override { m_loop.reset(); }

    static inline TestPki* s_pki = nullptr;
    static inline TestPki::Credential s_ca;
    static inline TestPki::Credential s_leaf;

    std::unique_ptr<LegacyLoopback> m_loop;
};

} // namespace Testing
} // namespace LegacyProtocol
