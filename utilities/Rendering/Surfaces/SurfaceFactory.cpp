/*
 * Shares one parameter object among the surfaces it makes and leaves the check of its kind to
 * their constructor.
 */
#include "SurfaceFactory.h"

#include "VideoFrameResource.h"

namespace Utilities {
namespace Rendering {

SurfaceFactory::SurfaceFactory(std::shared_ptr<SurfaceCreateParams> params) : m_params(std::move(params)) {}

IRenderResourcePtr SurfaceFactory::createDataSurface()
{
    return std::make_shared<VideoFrameResource>(m_params);
}

SurfaceAttributes SurfaceFactory::getDefaultAttributes()
{
    // A null pointer fails this cast as well, so it gives empty attributes too.
    auto params = std::dynamic_pointer_cast<VideoFrameResourceCreationParams>(m_params);
    return params ? params->attributes : SurfaceAttributes{};
}

} // namespace Rendering
} // namespace Utilities
