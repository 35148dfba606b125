// A peer that announces more sequence elements than its message holds, written byte by byte onto
// a real connection: as requests to the receiver's callback servant, and as a sender's reply to a
// call the receiver makes. Without the count check in the sequence type, these messages make Ice
// reserve 4 to 40 GB, or copy 2 GB from beyond the message, before any code of ours runs.
#include "core/LegacyProtocol/Receiver/Services/ReceiverRouters.h"
#include "core/LegacyProtocol/Receiver/Services/ReceiverService.h"

#include <IMediaPlane.h>
#include <ISenderIntf.h>

#include <Ice/Ice.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A count this large makes Ice itself refuse an allocation it cannot make, under AddressSanitizer
// by ending the process; so a regression fails here loudly instead of filling the machine.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=1024";
}
#endif
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

const int kWaitMs = 20000;

void putInt(Bytes& out, std::int32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
    }
}

void putSize(Bytes& out, std::int32_t size)
{
    if (size < 255) {
        out.push_back(static_cast<std::uint8_t>(size));
    } else {
        out.push_back(0xFF);
        putInt(out, size);
    }
}

void putString(Bytes& out, const std::string& text)
{
    putSize(out, static_cast<std::int32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// The protocol header: magic, protocol 1.0, encoding 1.0, the message type, no compression and
// the length of the whole message.
Bytes message(std::uint8_t type, const Bytes& body)
{
    Bytes out{'I', 'c', 'e', 'P', 1, 0, 1, 0, type, 0};
    putInt(out, static_cast<std::int32_t>(14 + body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void putEncapsulation(Bytes& out, const Bytes& parameters)
{
    putInt(out, static_cast<std::int32_t>(6 + parameters.size()));
    out.push_back(1);
    out.push_back(0);
    out.insert(out.end(), parameters.begin(), parameters.end());
}

Bytes request(std::int32_t id, const std::string& identity, const std::string& operation, const Bytes& parameters)
{
    Bytes body;
    putInt(body, id);
    putString(body, identity);
    putString(body, "");
    putSize(body, 0); // no facet
    putString(body, operation);
    body.push_back(0); // normal mode
    putSize(body, 0);  // no context
    putEncapsulation(body, parameters);
    return message(0, body);
}

bool sendAll(int fd, const Bytes& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool readExactly(int fd, std::uint8_t* into, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, kWaitMs) != 1) {
            return false;
        }
        const ssize_t n = ::recv(fd, into + done, size - done, 0);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One whole message; empty when the peer closed or said nothing in time.
Bytes readMessage(int fd)
{
    Bytes header(14);
    if (!readExactly(fd, header.data(), header.size())) {
        return {};
    }
    std::int32_t size = 0;
    std::memcpy(&size, header.data() + 10, 4);
    if (size < 14 || size > (1 << 20)) {
        return {};
    }
    Bytes whole = header;
    whole.resize(static_cast<std::size_t>(size));
    if (!readExactly(fd, whole.data() + 14, whole.size() - 14)) {
        return {};
    }
    return whole;
}

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Reply {
    int status = -1;  // the reply status byte; -1 when no reply came
    std::string text; // the exception text of an unknown-exception reply
};

Reply readReply(int fd)
{
    const Bytes whole = readMessage(fd);
    Reply reply;
    if (whole.size() < 19 || whole[8] != 2) {
        return reply;
    }
    reply.status = whole[18];
    if (reply.status >= 5 && whole.size() > 19) {
        std::size_t at = 19;
        std::int32_t length = whole[at++];
        if (length == 255 && whole.size() >= at + 4) {
            std::memcpy(&length, whole.data() + at, 4);
            at += 4;
        }
        if (length >= 0 && at + static_cast<std::size_t>(length) <= whole.size()) {
            reply.text.assign(whole.begin() + static_cast<std::ptrdiff_t>(at),
                              whole.begin() + static_cast<std::ptrdiff_t>(at) + length);
        }
    }
    return reply;
}

// Counts the router calls that reach it; only the lens viewport is looked at.
class CountingRouter : public IReceiverControlRouter, public IReceiverVideoRouter {
public:
    std::atomic<int> calls{0};
    std::atomic<std::size_t> lastViewports{0};

    void getPamResponse(const std::vector<LegacyProtocol::PamMessage>&, std::vector<std::string>&) override { ++calls; }
    void sync() override { ++calls; }
    void disconnect() override { ++calls; }
    void reconnect(const std::string&) override { ++calls; }
    void setReconnectCookie(const std::string&) override { ++calls; }
    void getHostName(std::string&) override { ++calls; }
    std::string getVordaReceiverVersion() override { return ++calls, ""; }
    void beginImageUpdate() override { ++calls; }
    void putImageUpdate(LegacyProtocol::ImageCodec, short, short, short, short,
                        const std::vector<unsigned char>&) override
    {
        ++calls;
    }
    void putCopy(short, short, short, short, short, short) override { ++calls; }
    void endImageUpdate(int) override { ++calls; }
    void changeDisplayResolution(const LegacyProtocol::DisplaySize&) override { ++calls; }
    void setCursorShape(const LegacyProtocol::ICursorShapeData&) override { ++calls; }
    void setCursorPosition(short, short) override { ++calls; }
    void lensEnabled() override { ++calls; }
    void lensDisabled() override { ++calls; }
    void lensViewport(const std::vector<LegacyProtocol::LensViewport>& viewports) override
    {
        lastViewports = viewports.size();
        ++calls;
    }
};

// The video extension's media plane is not part of this library; the generated dispatch, which
// is what reads the sequence, is the same for any servant.
class CountingMediaPlane : public MediaStream::IMediaPlane {
public:
    std::atomic<int> calls{0};
    void sendData(const MediaStream::StreamSequence&, Ice::Byte, Ice::Byte, const MediaStream::MediaData&,
                  const Ice::Current&) override
    {
        ++calls;
    }
};

struct HostileRequest {
    const char* name;
    const char* identity;
    const char* operation;
    Bytes parameters;
};

void PrintTo(const HostileRequest& r, std::ostream* out)
{
    *out << r.name;
}

Bytes withCount(Bytes prefix, std::int32_t count, std::size_t trailing)
{
    putSize(prefix, count);
    prefix.insert(prefix.end(), trailing, 1);
    return prefix;
}

// codec RAW, x, y, width, height: the fixed part of putImageUpdate before its data.
const Bytes kImagePieceHead{0, 0, 0, 0, 0, 4, 0, 4, 0};
// sliceIndex and sliceCount come between the two sequences of sendData.
Bytes mediaWithDataCount(std::int32_t count)
{
    Bytes parameters;
    putSize(parameters, 1);
    putInt(parameters, 7);
    putInt(parameters, 0);
    parameters.push_back(0);
    parameters.push_back(1);
    return withCount(parameters, count, 16);
}

const HostileRequest kHostileRequests[] = {
    // 2^28 rectangles of 16 bytes: Ice's 32-bit product wraps to 0 and it zero-fills 4 GB.
    {"LensViewportsWrapToZero", "receiver", "lensViewportEvent", withCount({}, 1 << 28, 32)},
    {"LensViewportsAtMaximum", "receiver", "lensViewportEvent", withCount({}, 0x7FFFFFFF, 32)},
    // 2^30 PAM messages of at least 2 bytes: 40 GB.
    {"PamMessages", "receiver", "getPamResponse", withCount({}, 1 << 30, 32)},
    // 2^31 - 1 bytes: Ice would copy 2 GB from beyond the message.
    {"ImagePieceData", "receiver", "putImageUpdate", withCount(kImagePieceHead, 0x7FFFFFFF, 16)},
    // 2^29 stream positions of 8 bytes: 4 GB, with no error at all from Ice.
    {"MediaStreamPositions", "media", "sendData", withCount({}, 1 << 29, 16)},
    {"MediaData", "media", "sendData", mediaWithDataCount(0x7FFFFFFF)},
};

class AnnouncedCountTest : public ::testing::TestWithParam<HostileRequest> {
protected:
    void SetUp() override
    {
        Ice::InitializationData init;
        init.properties = Ice::createProperties();
        init.properties->setProperty("Ice.Default.EncodingVersion", "1.0");
        init.properties->setProperty("Ice.Warn.Dispatch", "0");
        m_communicator = Ice::initialize(init);
        m_adapter = m_communicator->createObjectAdapterWithEndpoints("Receiver", "tcp -h 127.0.0.1 -p 0");
        m_service = new ReceiverService();
        m_service->installRouter(std::weak_ptr<IReceiverControlRouter>(m_router));
        m_service->installRouter(std::weak_ptr<IReceiverVideoRouter>(m_router));
        m_adapter->add(m_service, Ice::stringToIdentity("receiver"));
        m_media = new CountingMediaPlane();
        m_adapter->add(m_media, Ice::stringToIdentity("media"));
        m_adapter->activate();
        const auto endpoint = Ice::TCPEndpointInfoPtr::dynamicCast(m_adapter->getEndpoints().front()->getInfo());
        m_fd = connectTo(endpoint->port);
        ASSERT_GE(m_fd, 0);
        const Bytes validate = readMessage(m_fd);
        ASSERT_EQ(validate.size(), 14u);
        ASSERT_EQ(validate[8], 3); // validate connection
    }

    void TearDown() override
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_service->shutdown();
        m_communicator->destroy();
    }

    std::shared_ptr<CountingRouter> m_router = std::make_shared<CountingRouter>();
    Ice::CommunicatorPtr m_communicator;
    Ice::ObjectAdapterPtr m_adapter;
    IceUtil::Handle<ReceiverService> m_service;
    IceUtil::Handle<CountingMediaPlane> m_media;
    int m_fd = -1;
};

TEST_P(AnnouncedCountTest, RefusedBeforeAllocatingAndConnectionStaysUsable)
{
    const HostileRequest& hostile = GetParam();
    ASSERT_TRUE(sendAll(m_fd, request(1, hostile.identity, hostile.operation, hostile.parameters)));
    const Reply refused = readReply(m_fd);
    EXPECT_EQ(refused.status, 5) << "unknown local exception expected; text: " << refused.text;
    EXPECT_NE(refused.text.find("UnmarshalOutOfBoundsException"), std::string::npos) << refused.text;
    EXPECT_NE(refused.text.find("bytes are left in the message"), std::string::npos) << refused.text;
    EXPECT_EQ(m_router->calls.load(), 0);
    EXPECT_EQ(m_media->calls.load(), 0);

    // The same connection still carries a well-formed viewport list.
    Bytes one;
    putSize(one, 1);
    for (int v : {1, 2, 30, 40}) {
        putInt(one, v);
    }
    ASSERT_TRUE(sendAll(m_fd, request(2, "receiver", "lensViewportEvent", one)));
    EXPECT_EQ(readReply(m_fd).status, 0);
    ASSERT_TRUE(m_service->drain(kWaitMs));
    EXPECT_EQ(m_router->calls.load(), 1);
    EXPECT_EQ(m_router->lastViewports.load(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Requests, AnnouncedCountTest, ::testing::ValuesIn(kHostileRequests),
                         [](const ::testing::TestParamInfo<HostileRequest>& info) { return info.param.name; });

// A sender listening on 127.0.0.1 that answers the first request it reads with the given reply
// parameters.
class RawSender {
public:
    explicit RawSender(Bytes replyParameters) : m_parameters(std::move(replyParameters))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_listener, 1) == 0 &&
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~RawSender()
    {
        m_thread.join();
        ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    void serve()
    {
        pollfd ready{m_listener, POLLIN, 0};
        if (::poll(&ready, 1, kWaitMs) != 1) {
            return;
        }
        const int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0) {
            return;
        }
        sendAll(fd, message(3, {}));
        const Bytes asked = readMessage(fd);
        if (asked.size() >= 18 && asked[8] == 0) {
            Bytes body(asked.begin() + 14, asked.begin() + 18); // the request id
            body.push_back(0);                                  // success
            putEncapsulation(body, m_parameters);
            sendAll(fd, message(2, body));
        }
        // Held open until the receiver says it closes the connection, so the reply is read, not a
        // lost connection.
        readMessage(fd);
        ::close(fd);
    }

    Bytes m_parameters;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

// 2^31 - 1 strings in the reply to getVordaVersion: Ice would reserve 64 GB of empty strings.
TEST(AnnouncedCountReplyTest, SenderReplyWithHugeStringCountIsRefused)
{
    Ice::InitializationData init;
    init.properties = Ice::createProperties();
    init.properties->setProperty("Ice.Default.EncodingVersion", "1.0");
    Ice::CommunicatorPtr communicator = Ice::initialize(init);
    {
        RawSender sender(withCount({}, 0x7FFFFFFF, 16));
        const auto prx = Sender::ISenderIntfPrx::uncheckedCast(
            communicator->stringToProxy("sender:tcp -h 127.0.0.1 -p " + std::to_string(sender.port()) + " -t 20000"));
        try {
            prx->getVordaVersion();
            ADD_FAILURE() << "the reply was accepted";
        } catch (const Ice::UnmarshalOutOfBoundsException& error) {
            EXPECT_NE(error.reason.find("2147483647 elements"), std::string::npos) << error.reason;
        }
        communicator->destroy();
    }
}

} // namespace
