#include "BuiltInImageProcessors.h"

#include "SoftwareCRCDifferencerMetaData.h"
#include "SoftwareDifferencerMetaData.h"
#include "SoftwareResizerMetaData.h"
#include "SoftwareRotatorMetaData.h"

std::vector<BuiltInComponents::ImageProcessorMaker> builtInImageProcessors()
{
    return {
        [] { return std::make_shared<SoftwareResizerMetaData>(); },
        [] { return std::make_shared<SoftwareRotatorMetaData>(); },
        [] { return std::make_shared<SoftwareDifferencerMetaData>(); },
        [] { return std::make_shared<SoftwareCRCDifferencerMetaData>(); },
    };
}
