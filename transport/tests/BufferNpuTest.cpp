#include "transport/src/npu/bufferNpu.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

class BufferNpuTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        ASSERT_EQ(init_buffer_npu_api_provider(&m_npu), 0);
    }

    bufferNpu_t* wrap(const std::vector<uint8_t>& bytes, uint32_t* top = nullptr)
    {
        npuDataDescriptor_t d{bytes.size(), 0, bytes.data()};
        bufferNpu_t* b = nullptr;
        uint32_t layer = 0;
        EXPECT_EQ(m_npu.appPacketParseAndAttach(&d, &b, &layer), 0);
        if (top != nullptr) {
            *top = layer;
        }
        return b;
    }

    npu_api_t m_npu{};
};

struct CapacityCase {
    const char* name;
    size_t length;
    uint64_t capacity;
};

TEST_F(BufferNpuTest, ApplicationDataCapacityFollowsItsLength)
{
    const CapacityCase cases[] = {
        {"small", 1500, 2048}, {"medium", 1501, 65536}, {"large", 63489, 65537}, {"empty", 0, 2048}};
    for (const auto& c : cases) {
        bufferNpu_t* b = wrap(std::vector<uint8_t>(c.length, 0x55));
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(bufferNpuGetCapacity(b), c.capacity) << c.name;
        EXPECT_EQ(m_npu.bufferNpuGetLength(b), c.length) << c.name;
        EXPECT_EQ(m_npu.bufferNpuFree(b, nullptr), 0);
    }
    std::vector<uint8_t> tooBig(1048577);
    npuDataDescriptor_t d{tooBig.size(), 0, tooBig.data()};
    bufferNpu_t* b = nullptr;
    uint32_t top = 0;
    errno = 0;
    EXPECT_EQ(m_npu.appPacketParseAndAttach(&d, &b, &top), 1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(b, nullptr);
}

std::vector<uint8_t> ethernet(uint16_t type, size_t total, bool vlan = false)
{
    std::vector<uint8_t> f(total, 0);
    size_t at = 12;
    if (vlan && total >= 14) {
        f[12] = 0x81;
        f[13] = 0x00;
        at = 16;
    }
    if (total >= at + 2) {
        f[at] = (uint8_t)(type >> 8);
        f[at + 1] = (uint8_t)type;
    }
    return f;
}

TEST_F(BufferNpuTest, ParsesEthernetIpv4UdpIntoLayers)
{
    std::vector<uint8_t> f = ethernet(0x0800, 14 + 20 + 8 + 5);
    f[14] = 0x45;
    f[14 + 3] = 33;
    f[14 + 9] = 17;
    bufferNpu_t* udp = nullptr;
    ASSERT_EQ(bufferNpuParseFrame(f.data(), f.size(), &udp), 0);
    uint64_t udpProto, udpInner, udpOffset, udpHeader;
    ASSERT_TRUE(bufferNpuGetLayer(udp, 3, &udpProto, &udpInner, &udpOffset, &udpHeader));
    EXPECT_EQ(udpProto, (uint64_t)NPU_PROTO_UDP);
    EXPECT_EQ(udpHeader, 8u);
    ASSERT_TRUE(bufferNpuGetLayer(udp, 6, &udpProto, &udpInner, &udpOffset, &udpHeader));
    EXPECT_EQ(udpOffset, 42u);
    m_npu.bufferNpuFree(udp, nullptr);

    uint32_t top = 0;
    bufferNpu_t* sample = nullptr;
    ASSERT_EQ(m_npu.appPacketParseAndAttach(NPU_SAMPLE_FRAME_MARKER, &sample, &top), 0);
    EXPECT_EQ(top, 1u);
    EXPECT_EQ(m_npu.bufferNpuGetLength(sample), 121u);
    uint64_t proto, inner, offset, header;
    ASSERT_TRUE(bufferNpuGetLayer(sample, 2, &proto, &inner, &offset, &header));
    EXPECT_EQ(proto, (uint64_t)NPU_PROTO_IPV4);
    EXPECT_EQ(offset, 14u);
    EXPECT_EQ(header, 20u);
    ASSERT_TRUE(bufferNpuGetLayer(sample, 3, &proto, &inner, &offset, &header));
    EXPECT_EQ(proto, (uint64_t)NPU_PROTO_TCP);
    EXPECT_EQ(inner, 6u);
    ASSERT_TRUE(bufferNpuGetLayer(sample, 6, &proto, &inner, &offset, &header));
    EXPECT_EQ(offset, 54u);

    // Ten payload bytes in layer 6 grow the IPv4 total length by ten.
    ASSERT_EQ(m_npu.bufferNpuInsertPayload(sample, 6, 0, 10), 0);
    uint8_t* ip = m_npu.bufferNpuGetHeader(sample, 2, nullptr, nullptr, nullptr);
    EXPECT_EQ((ip[2] << 8) | ip[3], 107 + 10);
    EXPECT_EQ(m_npu.bufferNpuInsertPayload(sample, 3, 0, 1), 1) << "layer 3 contains layer 6";
    EXPECT_EQ(m_npu.bufferNpuFree(sample, nullptr), 0);
}

TEST_F(BufferNpuTest, BadLengthsStopTheParseWithoutReadingPastTheFrame)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        uint32_t lastLayer;
    };
    std::vector<uint8_t> shortIhl = ethernet(0x0800, 14 + 40);
    shortIhl[14] = 0x44; // 16-byte header
    shortIhl[14 + 3] = 40;
    std::vector<uint8_t> longIhl = ethernet(0x0800, 14 + 20);
    longIhl[14] = 0x4F; // 60 bytes claimed in a 20-byte layer
    std::vector<uint8_t> longTotal = ethernet(0x0800, 14 + 20);
    longTotal[14] = 0x45;
    longTotal[14 + 2] = 0xFF;
    const Case cases[] = {
        {"vlan 17 bytes", ethernet(0x0800, 17, true), 1},
        {"vlan 18 bytes, unknown type", ethernet(0x1234, 18, true), 1},
        {"ihl 16 parses", shortIhl, 2},
        {"ihl past the layer", longIhl, 2},
        {"total past the layer", longTotal, 2},
        {"truncated ethernet", std::vector<uint8_t>(13, 0), 1},
    };
    for (const auto& c : cases) {
        bufferNpu_t* b = nullptr;
        ASSERT_EQ(bufferNpuParseFrame(c.frame.data(), c.frame.size(), &b), 0) << c.name;
        uint64_t proto, inner, offset, header;
        uint32_t deepest = 0;
        for (uint32_t layer = 1; layer < 7; ++layer) {
            if (bufferNpuGetLayer(b, layer, &proto, &inner, &offset, &header)) {
                deepest = layer;
                EXPECT_LE(offset + header, c.frame.size()) << c.name;
            }
        }
        EXPECT_EQ(deepest, c.lastLayer) << c.name;
        m_npu.bufferNpuFree(b, nullptr);
    }
    bufferNpu_t* b = nullptr;
    ASSERT_EQ(bufferNpuParseFrame(shortIhl.data(), shortIhl.size(), &b), 0);
    uint64_t proto, inner, offset, header;
    ASSERT_TRUE(bufferNpuGetLayer(b, 2, &proto, &inner, &offset, &header));
    EXPECT_EQ(header, 16u) << "the IPv4 header length comes from its first byte";
    m_npu.bufferNpuFree(b, nullptr);
}

TEST_F(BufferNpuTest, InsertionPastCapacityIsRefusedAndLeavesTheBufferIntact)
{
    bufferNpu_t* b = nullptr;
    ASSERT_EQ(m_npu.bufferNpuCreate(6, &b), 0);
    ASSERT_EQ(m_npu.bufferNpuInsertPayload(b, 6, 0, 2048 - 100), 0);
    EXPECT_EQ(m_npu.bufferNpuInsertPayload(b, 6, 0, 1), 1);
    EXPECT_EQ(m_npu.bufferNpuInsertHeader(b, 6, 0, 1), 1);
    EXPECT_EQ(m_npu.bufferNpuGetLength(b), 2048u - 100);
    EXPECT_TRUE(m_log.contains("cannot take 1 more bytes"));
    EXPECT_EQ(m_npu.bufferNpuRemovePayload(b, 6, 10, 2048), 1);
    EXPECT_EQ(m_npu.bufferNpuRemovePayload(b, 6, 2048 - 100 - 4, 4), 0);
    EXPECT_EQ(m_npu.bufferNpuInsertPayload(b, 5, 0, 1), 1) << "an unset layer";
    m_npu.bufferNpuFree(b, nullptr);
}

TEST_F(BufferNpuTest, HoldAndFreeCountUsers)
{
    bufferNpu_t* b = nullptr;
    ASSERT_EQ(m_npu.bufferNpuCreate(6, &b), 0);
    uint64_t users = 0;
    m_npu.bufferNpuHold(b, &users);
    EXPECT_EQ(users, 2u);
    EXPECT_EQ(m_npu.bufferNpuFree(b, &users), 0);
    EXPECT_EQ(users, 1u);
    EXPECT_EQ(m_npu.bufferNpuGetUsers(b), 1u);
    bufferNpu_t* copy = nullptr;
    ASSERT_EQ(m_npu.bufferNpuInsertPayload(b, 6, 0, 3), 0);
    ASSERT_EQ(m_npu.bufferNpuCopy(b, &copy), 0);
    EXPECT_EQ(m_npu.bufferNpuGetLength(copy), 3u);
    EXPECT_EQ(m_npu.bufferNpuFree(b, &users), 0);
    EXPECT_EQ(users, 0u);
    EXPECT_EQ(m_npu.bufferNpuFree(copy, nullptr), 0);
}

// A new buffer is cleared except for the bytes it is filled with at once, so payload opened past
// them reads as zeros even when the block last held another packet.
TEST_F(BufferNpuTest, BytesPastAFreshBuffersContentReadAsZero)
{
    const std::vector<uint8_t> content = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    struct {
        const char* name;
        bool copy, created;
    } cases[] = {{"wrapped application data", false, false},
                 {"copy of wrapped application data", true, false},
                 {"copy of a unit behind its headroom", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The block the next buffer probably gets held other bytes.
        m_npu.bufferNpuFree(wrap(std::vector<uint8_t>(1500, 0xAB)), nullptr);
        bufferNpu_t* source = nullptr;
        if (c.created) {
            ASSERT_EQ(m_npu.bufferNpuCreate(6, &source), 0);
            ASSERT_EQ(m_npu.bufferNpuInsertPayload(source, 6, 0, content.size()), 0);
            uint64_t length = 0;
            uint8_t* at = m_npu.bufferNpuGetPayload(source, 6, nullptr, &length);
            ASSERT_NE(at, nullptr);
            std::copy(content.begin(), content.end(), at);
        } else {
            source = wrap(content);
            ASSERT_NE(source, nullptr);
        }
        bufferNpu_t* b = source;
        if (c.copy) {
            m_npu.bufferNpuFree(wrap(std::vector<uint8_t>(1500, 0xCD)), nullptr);
            ASSERT_EQ(m_npu.bufferNpuCopy(source, &b), 0);
            m_npu.bufferNpuFree(source, nullptr);
        }
        ASSERT_EQ(m_npu.bufferNpuInsertPayload(b, 6, content.size(), 300), 0);
        uint64_t length = 0;
        const uint8_t* bytes = m_npu.bufferNpuGetPayload(b, 6, nullptr, &length);
        ASSERT_NE(bytes, nullptr);
        ASSERT_EQ(length, content.size() + 300);
        std::vector<uint8_t> expected = content;
        expected.resize(content.size() + 300, 0);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + length), expected);
        m_npu.bufferNpuFree(b, nullptr);
    }
}

TEST_F(BufferNpuTest, LayersLinkAndUnlink)
{
    bufferNpu_t* b = nullptr;
    ASSERT_EQ(m_npu.bufferNpuCreate(6, &b), 0);
    uint32_t top = 0;
    ASSERT_EQ(m_npu.bufferNpuInsertLayer(b, 3, NPU_PROTO_UDP, &top), 0);
    EXPECT_EQ(top, 3u);
    EXPECT_EQ(m_npu.bufferNpuInsertLayer(b, 3, NPU_PROTO_UDP, &top), 1);
    ASSERT_EQ(m_npu.bufferNpuInsertHeader(b, 3, 0, 8), 0);
    uint64_t proto, inner, offset, header;
    ASSERT_TRUE(bufferNpuGetLayer(b, 6, &proto, &inner, &offset, &header));
    EXPECT_EQ(offset, 8u);
    ASSERT_EQ(m_npu.bufferNpuRemoveLayer(b, 3, 0, &top), 0);
    EXPECT_EQ(top, 6u);
    ASSERT_TRUE(bufferNpuGetLayer(b, 6, &proto, &inner, &offset, &header));
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(m_npu.bufferNpuGetLength(b), 0u);
    EXPECT_EQ(m_npu.bufferNpuRemoveLayer(b, 3, 0, &top), 1);
    m_npu.bufferNpuFree(b, nullptr);
}

} // namespace
