#pragma once

#include "IRenderResource.h"

namespace Utilities {
namespace Rendering {

// Makes surfaces of one kind and size. Any thread.
class ISurfaceFactory {
public:
    virtual ~ISurfaceFactory() = default;
    // A surface without a frame: set its attributes to give it one.
    virtual IRenderResourcePtr createDataSurface() = 0;
    virtual SurfaceAttributes getDefaultAttributes() = 0;
};

using ISurfaceFactoryPtr = std::shared_ptr<ISurfaceFactory>;

} // namespace Rendering
} // namespace Utilities
