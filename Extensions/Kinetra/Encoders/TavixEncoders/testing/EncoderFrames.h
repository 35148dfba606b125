#pragma once

// Frames, settings and a collecting dispatcher for the built-in encoder's tests and benchmark.

#include "Extensions/Kinetra/Encoders/TavixEncoders/TavixEncoders.h"
#include "Extensions/Kinetra/Encoders/TavixEncoders/TavixEncodersMetaData.h"
#include "Extensions/Kinetra/Encoders/testing/DesktopImages.h"
#include "Extensions/Kinetra/VideoComponents/DecoderData.h"
#include "Properties/PropertiesSystem.h"
#include "utilities/Statistics/Statistics.h"
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace EncoderTesting {

// A BGRA frame of the image, its lines `padding` pixels longer than the picture, every pixel
// changed (or none).
inline IVideoFramePtr makeFrame(const Testing::Image& image, unsigned padding = 0, bool changed = true)
{
    MutableFrameData info = createFrameInfo(FrameInfo::Size{image.width, image.height},
                                            FrameInfo::Size{image.width + padding, image.height},
                                            MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia));
    IVideoFramePtr frame = MediaFactory::createMedia(FrameData(info));
    {
        VideoFrameAccessor access(frame.get(), MapMode::Write, true);
        FrameData& data = access.writable();
        for (unsigned y = 0; y < image.height; ++y)
            std::memcpy(data.bits() + y * data.bytesPerLine(), image.pixels.data() + std::size_t(y) * image.width,
                        std::size_t(image.width) * 4);
    }
    auto tracker = std::make_shared<BlockmapChangeTracker>(int(image.width), int(image.height),
                                                           FrameOrientation::Default, Resolution16);
    if (changed)
        tracker->markAllDirty();
    frame->setChangeTracker(tracker);
    return frame;
}

// The encoder's settings with their defaults, then the given values.
inline std::shared_ptr<Utilities::PropertiesSystem> settings(const std::map<std::string, std::string>& values = {})
{
    auto properties = std::make_shared<Utilities::PropertiesSystem>("Telvane");
    for (const auto& info : Encoders::TavixEncodersMetaData().properties())
        properties->registerProperty(info, Utilities::IProperty::CODE);
    for (const auto& [key, value] : values)
        properties->setPropertyValue(key, value, Utilities::IProperty::CODE);
    return properties;
}

inline EncoderConfig encoderConfig(const std::string& codec, std::shared_ptr<Utilities::IProperties> properties,
                                   MediaInfo input = MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::Any))
{
    EncoderConfig config;
    config.codec.name = codec;
    config.codec.lossless = codec == "RAW" || codec == "JPEGLS1";
    // The id a protocol gives the codec (here the registry's, as the legacy protocols do); its low
    // byte marks every unit.
    config.codec.extra = codecKey(config.codec);
    config.properties = std::move(properties);
    config.statistics = Utilities::Statistics::create("EncoderTest");
    config.inputFormat = input;
    return config;
}

// Copies every dispatched chunk as a decoder unit: header as side data, bytes as payload.
class CollectingDispatcher : public Pipeline::IFrameDispatcher {
public:
    void dispatch(const Pipeline::EncodedData& chunk) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        DecoderData unit;
        unit.codec = chunk.codecId;
        unit.sideData = chunk.header;
        if (chunk.dataBegin != nullptr)
            unit.data.assign(chunk.dataBegin, chunk.dataEnd);
        units.push_back(std::move(unit));
    }

    std::vector<DecoderData> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::move(units);
    }

    std::mutex mutex;
    std::vector<DecoderData> units;
};

} // namespace EncoderTesting
