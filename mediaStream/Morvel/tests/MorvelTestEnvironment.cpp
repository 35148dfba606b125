// The framework's test cases share one process-wide log folder in a scratch directory, and
// death tests re-run the executable (the memory manager's modes are fixed once it allocated).
#include "mediaStream/Crell/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct ScratchLogs {
    ScratchLogs()
    {
        char pattern[] = "/tmp/morvelTests.XXXXXX";
        if (const char* folder = mkdtemp(pattern))
            Crell::Log::setDirectory(folder);
    }
};

const ScratchLogs scratchLogs;

} // namespace
