#include "transport/tests/testing/WireLink.h"

#include "transport/src/npu/bufferNpu.h"

#include <cstring>

namespace VessaTesting {

void WireLinkTest::SetUp()
{
    TransportTest::SetUp();
    apuSetAttributeCatalogue(ipqSchemaCatalogue(), IPQ_SCHEMA_CATALOGUE_SIZE);
    ASSERT_EQ(init_module_apu(&m_module), 0);
    for (vessaFlow_t* f : {&m_a, &m_b})
        ASSERT_TRUE(ipqFlowSelectProviders(f));
    m_a.cc.ownSecret = m_a.cc.altOwnSecret = 0x0BADF00D;
    m_b.cc.ownSecret = m_b.cc.altOwnSecret = 0x5EED1234;
    m_a.cc.peerSecret = m_b.cc.ownSecret;
    m_b.cc.peerSecret = m_a.cc.ownSecret;
}

void WireLinkTest::TearDown()
{
    uninit_module_apu(&m_module);
    apuSetAttributeCatalogue(nullptr, 0);
    TransportTest::TearDown();
}

apu_t* WireLinkTest::makeUnit(vessaFlow_t* flow, const Bytes& data)
{
    apu_t* unit = createFlowApu(flow);
    EXPECT_NE(unit, nullptr);
    if (unit == nullptr)
        return nullptr;
    EXPECT_EQ(apuInsertPayload(unit, 6, 0, data.size()), 1);
    uint64_t length = 0;
    if (!data.empty())
        memcpy(apuGetPayload(unit, 6, nullptr, &length), data.data(), data.size());
    return unit;
}

Bytes WireLinkTest::payloadOf(apu_t* unit)
{
    uint64_t length = 0;
    uint8_t* p = apuGetPayload(unit, 6, nullptr, &length);
    return p != nullptr ? Bytes(p, p + length) : Bytes();
}

Bytes WireLinkTest::close(vessaFlow_t* flow, apu_t* unit)
{
    if (apuGetAttribute(unit, IPQ_ATTR_HEADER_INFO) == 0)
        flow->cc.header->openHeader(flow, unit);
    EXPECT_EQ(apuSerializeAttributes(flow, unit), 1);
    EXPECT_EQ(flow->cc.header->closeHeader(flow, unit), 1);
    EXPECT_EQ(apuSerializeAttribute(flow, unit, IPQ_ATTR_BASE_HEADER, 0, 1), 1);
    Bytes out = payloadOf(unit);
    apuFree(unit);
    return out;
}

apu_t* WireLinkTest::open(vessaFlow_t* flow, const Bytes& datagram)
{
    npuDataDescriptor_t d{datagram.size(), 0, datagram.data()};
    apu_t* unit = apuFromNative(&d);
    int mismatch = 0;
    if (unit == nullptr || !flow->cc.protocol->isIpqHeader(flow, unit, &mismatch) || mismatch) {
        if (unit != nullptr)
            apuFree(unit);
        return nullptr;
    }
    return unit;
}

} // namespace VessaTesting
