#include "ImageRequestLimit.h"

#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"

unsigned ImageRequestLimit::fromSetting(const std::string& text)
{
    unsigned count = 0;
    if (!Cxx::Internal::fromString<unsigned>()(count, text))
        count = 0;
    if (count <= kMaxRequests)
        return count;
    LOG_WARN("MaxImageUpdateRequests " << count << " is above the limit " << kMaxRequests << "; " << kMaxRequests
                                       << " frames are asked for");
    return kMaxRequests;
}
