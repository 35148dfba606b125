#pragma once

#include "ComponentConfigs.h"
#include "VideoComponentsFwd.h"

#include <chrono>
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

    // Tries the candidates of VideoComponentInfo::getCapturerList in order; throws "... - No
    // supported capturers" or "... - Failed to find valid capturer".
    IScreenCapturerPtr getBestCapturer(const CapturerConfig& config) const;
    // Up to kCapturerAttempts attempts while the capturer's creation throws
    // CapturerAccessDeniedException, the retry delay apart; empty after the last, or at once after
    // any other std::exception (logged at DEBUG). Exceptions of other types pass on.
    IScreenCapturerPtr attemptToCreateCapturer(const CapturerConfig& config, unsigned int id) const;
    // The capturer named by "Video.Capturers.Reliable", created once, its failures passed on.
    IScreenCapturerPtr getReliableCapturer(const CapturerConfig& config) const;

    static constexpr int kCapturerAttempts = 10;
    // The wait between two attempts at a denied capturer; tests shorten it.
    void setAccessRetryDelay(std::chrono::milliseconds delay) { m_accessRetryDelay = delay; }

private:
    std::chrono::milliseconds m_accessRetryDelay{100};
    std::shared_ptr<VideoComponentFactory> m_factory;
    std::shared_ptr<VideoComponentInfo> m_info;
};
