#pragma once

#include "core/LegacyProtocol/testing/TestPki.h"

namespace SenderSimulator {

// The certificates a test suite pairs a simulator and a receiver with: one EC test CA, the
// sender's leaf for 127.0.0.1 and the receiver's own. Made once per suite (openssl runs take
// time); the folder goes with the object.
struct SimulatorPki {
    SimulatorPki();

    LegacyProtocol::Testing::TestPki pki;
    LegacyProtocol::Testing::TestPki::Credential ca;
    LegacyProtocol::Testing::TestPki::Credential sender;
    LegacyProtocol::Testing::TestPki::Credential receiver;
};

} // namespace SenderSimulator
