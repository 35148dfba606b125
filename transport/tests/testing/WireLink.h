// Two in-process ends of the wire format for feature tests: flows with each other's secrets and
// the real header service, packets built and closed as the pipeline closes them, datagrams parsed
// as the receive path parses them.
#pragma once

#include "transport/src/ipq/ipq.h"
#include "transport/tests/testing/TransportFixture.h"

#include <cstdint>
#include <vector>

namespace VessaTesting {

using Bytes = std::vector<uint8_t>;

class WireLinkTest : public TransportTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A unit of the flow whose payload layer holds the bytes.
    static apu_t* makeUnit(vessaFlow_t* flow, const Bytes& data);
    static Bytes payloadOf(apu_t* unit);
    // Serializes the unit's attributes, closes its trailer and gives the datagram; frees the unit.
    static Bytes close(vessaFlow_t* flow, apu_t* unit);
    // Parses a datagram as the receiving flow does; null when its trailer does not verify.
    static apu_t* open(vessaFlow_t* flow, const Bytes& datagram);

    vessaFlow_t m_a{};
    vessaFlow_t m_b{};

private:
    module_api_t m_module{"module_apu"};
};

} // namespace VessaTesting
