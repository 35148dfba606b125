#pragma once

#include <cstdint>
#include <map>
#include <memory>

// Forward declarations and shared-pointer names of the video component framework. The component
// interfaces of the sending side (capturer, encoder, image processor, cursor information) are
// defined by the capture and encode pipeline; the framework only passes them on.

class IScreenCapturer;
class IScreenEncoder;
class IScreenDecoder;
class ImageProcessor;
class ICursorInfo;
class ProductionSync;

class MetaData;
class CapturerMetaData;
class DecoderMetaData;
class EncoderMetaData;
class ImageProcessorMetaData;
class IMediaCreator;
class ICursor;
class ICursorCreator;
class IVideoComponentRegistry;
class VideoComponentFactory;
class VideoComponentInfo;
class VideoComponentBuilder;

using IScreenCapturerPtr = std::shared_ptr<IScreenCapturer>;
using IScreenEncoderPtr = std::shared_ptr<IScreenEncoder>;
using IScreenDecoderPtr = std::shared_ptr<IScreenDecoder>;
using ImageProcessorPtr = std::shared_ptr<ImageProcessor>;
using IVideoComponentRegistryPtr = std::shared_ptr<IVideoComponentRegistry>;
