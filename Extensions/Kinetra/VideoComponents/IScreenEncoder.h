#pragma once

#include "ComponentConfigs.h"

#include "video/Frames/MediaInfo.h"

#include <vector>

// An encoder of the sending side, as the component framework sees it: the configuration it was
// made for and the frame formats it accepts (its description's supported inputs, expanded).
//
// The calls are made on the selecting thread; the encoder owns what it returns.
class IScreenEncoder {
public:
    virtual ~IScreenEncoder() = default;
    virtual const EncoderConfig& getConfig() = 0;
    virtual std::vector<MediaInfo> inputFormats() = 0;
};
