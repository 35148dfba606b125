#include "StreamSizing.h"

#include "utilities/Exception.h"

#include <cmath>

namespace {

struct RatioRow {
    StreamAspectRatio ratio;
    float value;
};

constexpr float k16x9 = 16.0f / 9.0f;

const RatioRow kRatios[] = {
    {StreamAspectRatio::SA_4x3, 4.0f / 3.0f},
    {StreamAspectRatio::SA_16x9, k16x9},
    {StreamAspectRatio::SA_16x10, 1.6f},
    {StreamAspectRatio::SA_21x9, 21.0f / 9.0f},
};

} // namespace

StreamAspectRatio calculateRatio(const Utilities::Geometry::SizeT<float>& size)
{
    const float ratio = size.width / size.height;
    for (const RatioRow& row : kRatios) {
        if (row.value == ratio)
            return row.ratio;
    }
    return StreamAspectRatio::SA_Source;
}

float calculateRatio(const StreamAspectRatio& ratio)
{
    for (const RatioRow& row : kRatios) {
        if (row.ratio == ratio)
            return row.value;
    }
    return 0.0f;
}

Utilities::Geometry::SizeT<unsigned int> calculateSize(StreamResolution resolution, StreamAspectRatio ratio)
{
    if (static_cast<int>(ratio) <= static_cast<int>(StreamAspectRatio::SA_Custom))
        throw Utilities::Exception("Invalid resolution ratio supplied");
    return calculateSize(resolution, calculateRatio(ratio));
}

Utilities::Geometry::SizeT<unsigned int> calculateSize(StreamResolution resolution, float ratio)
{
    if (static_cast<int>(resolution) <= static_cast<int>(StreamResolution::SR_Custom))
        throw Utilities::Exception("Invalid resolution supplied");
    // A custom ratio comes as 0 and a degenerate source as infinity or NaN: none gives a size.
    if (!std::isfinite(ratio) || ratio <= 0.0f)
        throw Utilities::Exception("Invalid resolution ratio supplied");
    const float lines = static_cast<float>(static_cast<int>(resolution));
    const float width = k16x9 * lines;
    const float height = ratio == k16x9 ? lines : width / ratio;
    if (!(height < static_cast<float>(kMaxStreamSide) + 1.0f))
        throw Utilities::Exception("Invalid resolution ratio supplied");
    return {static_cast<unsigned int>(width), static_cast<unsigned int>(height)};
}
