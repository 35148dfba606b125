#pragma once

#include "ComponentConfigs.h"
#include "ComponentOptions.h"
#include "MetaData.h"
#include "VideoComponentsFwd.h"

#include <vector>

// The description of a screen capturer kind. None is built in; plug-ins supply them.
class CapturerMetaData : public MetaData {
public:
    // The frame formats the capturer delivers.
    virtual std::vector<MediaOptions> supportedOutputs() const = 0;
    // Three slots that nothing calls; they keep createCapturer in the slot where the decoder and
    // encoder descriptions have their creation, which plug-ins rely on.
    virtual void reservedSlot1() const {}
    virtual void reservedSlot2() const {}
    virtual void reservedSlot3() const {}
    virtual IScreenCapturerPtr createCapturer(CapturerConfig config) const = 0;

    // Whether a supported output covers one of the wanted formats.
    bool containsSupportedFormat(const std::vector<MediaInfo>& wanted) const;
};
