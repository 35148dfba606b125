#include "Messages.h"

namespace Messages {

namespace {
constexpr int kCritical = 3;
constexpr const char* kGpuUnsupported =
    "Configuration is not supported by GPU \"Advanced Video Compression\". <br><br> Please reconnect with a "
    "different configuration or disable \"Advanced Video Compression\". ";
} // namespace

const Message messages[Id::LAST_ID] = {
    {kCritical, "Sender resolution exceeds the capabilities of \"Advanced Video Compression\". <br><br> Please "
                "reconnect with a lower resolution <br> or disable \"Advanced Video Compression\". "},
    {kCritical, kGpuUnsupported},
    {kCritical, kGpuUnsupported},
    {kCritical, "Internal failure on \"Advanced Video Compression\". <br><br> Please reconnect with a different "
                "configuration or disable \"Advanced Video Compression\". "},
};

} // namespace Messages
