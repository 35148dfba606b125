#pragma once

#include "IPainterBackend.h"

#include <memory>

// Chooses the painter backend of a frame. Stateless; any thread.
class PainterBackendFactory {
public:
    // Throws "Invalid frame supplied" for a null frame, and the backend's refusals.
    static std::shared_ptr<IPainterBackend> createBackend(IVideoFrame* frame);
};
