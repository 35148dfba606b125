#include "PainterBackendFactory.h"

#include "RawPainterBackend.h"

#include "utilities/Exception.h"

std::shared_ptr<IPainterBackend> PainterBackendFactory::createBackend(IVideoFrame* frame)
{
    if (frame == nullptr)
        throw Utilities::Exception("Invalid frame supplied");
    // Every frame kind maps into memory, so the raw backend serves them all.
    return std::make_shared<RawPainterBackend>(frame);
}
