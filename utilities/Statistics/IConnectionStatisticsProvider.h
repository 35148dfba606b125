#pragma once

#include <cstdint>
#include <memory>

namespace Utilities {

// One session's traffic totals (from Ice's connection metrics) and its count of frame-buffer
// updates. Callers poll and derive rates themselves. Any thread.
class IConnectionStatisticsProvider {
public:
    virtual std::uint64_t getBandwidthReceived() = 0;
    // Folds the bytes received since the previous update into the total.
    virtual void updateBandwidthReceived() = 0;
    virtual std::uint64_t getBandwidthSent() = 0;
    virtual void updateBandwidthSent() = 0;
    virtual std::int64_t getNumFramebufferUpdates() = 0;
    virtual void incrementFramebufferUpdates(int count) = 0;
    virtual ~IConnectionStatisticsProvider() = default;
};

using IConnectionStatisticsProviderPtr = std::shared_ptr<IConnectionStatisticsProvider>;

} // namespace Utilities
