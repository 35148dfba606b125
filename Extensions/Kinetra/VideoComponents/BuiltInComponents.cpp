#include "BuiltInComponents.h"

#include <atomic>

namespace {

// Constant-initialised, so a source installed while another unit's statics start is never lost.
std::atomic<BuiltInComponents::Source> g_standardSource{nullptr};

} // namespace

BuiltInComponents BuiltInComponents::standard()
{
    const Source source = standardSource();
    return source != nullptr ? source() : BuiltInComponents{};
}

BuiltInComponents::Source BuiltInComponents::standardSource()
{
    return g_standardSource.load(std::memory_order_acquire);
}

void BuiltInComponents::setStandardSource(Source source)
{
    g_standardSource.store(source, std::memory_order_release);
}
