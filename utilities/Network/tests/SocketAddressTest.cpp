/*
 * Checks how a typed address splits into host name and port, how it is shown again, and what a
 * later port change does. The table reads each text with 443 as the default port and compares all
 * three results. The second test works on the joined host and port text and on the warning for a
 * refused port.
 */
#include "utilities/Network/SocketAddress.h"
#include "utilities/Log/Logger.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(SocketAddressTest, ParsesTypedAddresses)
{
    struct {
        const char* text;
        const char* hostname;
        std::uint16_t port;
        const char* display;
    } rows[] = {
        {"host", "host", 443, "host"},
        {"host:8080", "host", 8080, "host:8080"},
        {"host:443", "host", 443, "host"},
        {"[fe80::1]:8080", "[fe80::1]", 8080, "[fe80::1]:8080"},
        {"[fe80::1]", "[fe80::1]", 443, "[fe80::1]"},
        {"fe80::1", "fe80:", 1, "fe80::1"},
        {"host:", "host", 443, "host"},
        {"host:abc", "host", 443, "host"},
        // Out of range: the default stays rather than a wrapped, unrelated port.
        {"host:-1", "host", 443, "host"},
        {"host:70000", "host", 443, "host"},
        {"host:0", "host", 443, "host"},
        {"host:65535", "host", 65535, "host:65535"},
        {"host: 81", "host", 81, "host:81"},
    };
    // The default port is left out of the display text, which is why "host:443" is shown as
    // "host".
    for (const auto& row : rows) {
        const Utilities::SocketAddress address(row.text, 443, true);
        EXPECT_EQ(address.hostname(), row.hostname) << row.text;
        EXPECT_EQ(address.port(), row.port) << row.text;
        EXPECT_EQ(address.displayAddress(), row.display) << row.text;
        EXPECT_TRUE(address.encryptConnection());
    }
}

TEST(SocketAddressTest, FullAddressAndParsePort)
{
    Utilities::SocketAddress empty("", 443, false);
    // Without a host name the text stays empty instead of becoming ":443".
    EXPECT_EQ(empty.fullAddress(), "");
    EXPECT_FALSE(empty.encryptConnection());
    Utilities::SocketAddress address("h", 443, false);
    EXPECT_EQ(address.fullAddress(), "h:443");
    address.parsePort("8443");
    EXPECT_EQ(address.fullAddress(), "h:8443");
    std::vector<std::string> lines;
    {
        // The inner block limits the capture to these two calls; the lines are copied out before
        // it ends.
        Utilities::Testing::LogCapture capture;
        address.parsePort("99999");
        address.parsePort("x");
        lines = capture.lines();
    }
    EXPECT_EQ(address.port(), 8443);
    // Only the out-of-range number is logged: "x" keeps port 8443 too, but adds no line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(
                  "WARN  - Utilities::SocketAddress::parsePort - port 99999 is outside 1..65535; keeping port 8443"),
              std::string::npos)
        << lines[0];
}

} // namespace
