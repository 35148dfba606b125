#pragma once

#include "ComponentConfigs.h"
#include "VideoComponentsFwd.h"

#include <memory>

// Picks, for a configuration, the best component that can actually be created: it walks the
// candidate list of VideoComponentInfo (already in the order to try) and keeps the first that the
// factory creates. It ranks nothing itself and keeps no state, so one builder serves selections
// one after another on any thread.
class VideoComponentBuilder {
public:
    // Throws "VideoComponentBuilder::VideoComponentBuilder - Invalid video component info
    // provided." or, after that test, "... - Invalid video component factory provided.".
    VideoComponentBuilder(std::shared_ptr<VideoComponentInfo> info, std::shared_ptr<VideoComponentFactory> factory);

    // Throws "... - No supported decoders" when nothing qualifies and "... - Failed to find valid
    // decoder" when every candidate failed; single failures of any type are passed over unlogged.
    IScreenDecoderPtr getBestDecoder(const DecoderConfig& config) const;
    // Logs the configuration at INFO, then throws "... - No supported encoders." or "... - Failed
    // to find valid encoder"; each std::exception of a candidate is logged at INFO, other types
    // pass to the caller.
    IScreenEncoderPtr getBestEncoder(const EncoderConfig& config) const;

private:
    std::shared_ptr<VideoComponentFactory> m_factory;
    std::shared_ptr<VideoComponentInfo> m_info;
};
