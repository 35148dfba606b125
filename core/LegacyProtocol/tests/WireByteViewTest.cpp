// The in-place byte sequence of image pieces: the same bytes on the wire as Ice's byte sequence,
// read without a copy, and refused like every other sequence when its count overruns the message.

#include "core/LegacyProtocol/WireByteView.h"

#include <Ice/Ice.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <numeric>
#include <vector>

namespace {

using Bytes = std::vector<Ice::Byte>;

class WireByteViewTest : public ::testing::Test {
protected:
    WireByteViewTest()
    {
        Ice::InitializationData init;
        init.properties = Ice::createProperties();
        init.properties->setProperty("Ice.Default.EncodingVersion", "1.0");
        m_communicator = Ice::initialize(init);
    }
    ~WireByteViewTest() override { m_communicator->destroy(); }

    template <typename T> Bytes encode(const T& value)
    {
        Ice::OutputStream out(m_communicator, Ice::Encoding_1_0);
        out.write(value);
        Bytes bytes;
        out.finished(bytes);
        return bytes;
    }

    Ice::CommunicatorPtr m_communicator;
};

TEST_F(WireByteViewTest, WritesWhatAByteSequenceWritesAndReadsItInPlace)
{
    // 254 and 255 straddle the one-byte and five-byte size forms.
    for (const std::size_t size : {0u, 1u, 254u, 255u, 70000u}) {
        Bytes bytes(size);
        std::iota(bytes.begin(), bytes.end(), static_cast<Ice::Byte>(size));
        const Bytes wire = encode(bytes);
        EXPECT_EQ(encode(LegacyProtocol::WireByteView(bytes)), wire) << size;

        Ice::InputStream in(m_communicator, Ice::Encoding_1_0, wire);
        LegacyProtocol::WireByteView view;
        in.read(view);
        EXPECT_EQ(Bytes(view.begin(), view.end()), bytes) << size;
        EXPECT_EQ(in.i, in.b.end()) << size;
        if (size > 0) {
            EXPECT_GE(view.data(), in.b.begin()) << "the view points into the message";
            EXPECT_EQ(view.end(), in.b.end()) << size;
        }
    }
}

TEST_F(WireByteViewTest, ACountBeyondTheMessageIsRefusedBeforeAnyRead)
{
    // Counts that pass Ice's own 32-bit check once it wraps, and one just past the end.
    for (const Ice::Int count : {0x7FFFFFFF, 0x7FFFFFF0, 4}) {
        Ice::OutputStream out(m_communicator, Ice::Encoding_1_0);
        out.writeSize(count);
        out.write(Ice::Byte(1));
        out.write(Ice::Byte(2));
        out.write(Ice::Byte(3));
        Bytes wire;
        out.finished(wire);
        Ice::InputStream in(m_communicator, Ice::Encoding_1_0, wire);
        LegacyProtocol::WireByteView view;
        EXPECT_THROW(in.read(view), Ice::UnmarshalOutOfBoundsException) << count;
        EXPECT_TRUE(view.empty()) << count;
        EXPECT_EQ(in.i, in.b.begin()) << "nothing consumed for " << count;
    }
}

} // namespace
