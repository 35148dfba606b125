/*
 * Issues one EC test CA and two leaf certificates signed by it, made in the header's member order:
 * pki, ca, leaves.
 */
#include "SimulatorPki.h"

namespace SenderSimulator {

using LegacyProtocol::Testing::TestPki;

SimulatorPki::SimulatorPki()
    : ca(pki.makeCa("ca", "Test CA", TestPki::KeyType::EcP256)),
      sender(pki.makeLeaf("sender", ca, "sender.test", {"IP:127.0.0.1"}, TestPki::KeyType::EcP256)),
      receiver(pki.makeLeaf("receiver", ca, "receiver.test", {"DNS:receiver.test"}, TestPki::KeyType::EcP256))
{
}

} // namespace SenderSimulator
