// The sender simulator as a process of its own: makes a throw-away CA and a sender certificate,
// serves the simulator, prints the CA file and the device factory's proxies, one a line, and runs
// until its standard input closes.
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

int main()
{
    try {
        LegacyProtocol::Testing::TestPki pki;
        const auto ca = pki.makeCa("ca", "Simulator CA", LegacyProtocol::Testing::TestPki::KeyType::EcP256);
        const auto sender = pki.makeLeaf("sender", ca, "sender.test", {"DNS:localhost", "IP:127.0.0.1"},
                                         LegacyProtocol::Testing::TestPki::KeyType::EcP256);
        SenderSimulator::Simulator simulator(ca, sender);
        std::cout << "ca " << ca.certFile << "\n"
                  << "ssl " << simulator.factoryProxy("ssl") << "\n"
                  << "tcp " << simulator.factoryProxy("tcp") << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return 0;
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "senderSimulator: %s\n", ex.what());
        return 1;
    }
}
