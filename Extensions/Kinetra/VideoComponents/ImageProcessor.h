#pragma once

#include "ComponentConfigs.h"

// An image processor of the sending side (resizer, rotator, modifier, differencer), as the
// component framework sees it when it chains processors: the description of the frames it hands
// on, which becomes the next processor's source.
//
// Called on the selecting thread.
class ImageProcessor {
public:
    virtual ~ImageProcessor() = default;
    virtual IPSourceInfo getOutputInfo() = 0;
};
