#pragma once

#include "ISurfaceFactory.h"
#include "SurfaceCreateParams.h"

namespace Utilities {
namespace Rendering {

// Makes VideoFrameResource surfaces from fixed parameters. No state that changes; any thread.
class SurfaceFactory : public ISurfaceFactory {
public:
    explicit SurfaceFactory(std::shared_ptr<SurfaceCreateParams> params);
    // Throws "Incorrect video parameters supplied" when the parameters are not frame parameters.
    IRenderResourcePtr createDataSurface() override;
    // Default attributes; empty ones when the parameters are not frame parameters.
    SurfaceAttributes getDefaultAttributes() override;

private:
    std::shared_ptr<SurfaceCreateParams> m_params;
};

} // namespace Rendering
} // namespace Utilities
