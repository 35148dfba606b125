// Proxy texts from outside: the single-pass host and port edits never crash on any text, and on
// texts short enough for the regular expressions they were written to agree with, give exactly
// what those give.
#include "utilities/Network/IceProxyText.h"

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string hosts = Utilities::IceProxyText::replaceHosts(text, "h.example");
    const std::string ports = Utilities::IceProxyText::replacePorts(hosts, "4242");
    if (size <= 256) {
        static const std::regex host("-h\\s\\S+");
        static const std::regex port("-p [0-9]+");
        const std::string expectedHosts = std::regex_replace(text, host, "-h h.example");
        if (hosts != expectedHosts || ports != std::regex_replace(expectedHosts, port, "-p 4242")) {
            std::abort();
        }
    }
    return 0;
}
