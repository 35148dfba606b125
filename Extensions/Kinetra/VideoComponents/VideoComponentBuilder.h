#pragma once

#include "ComponentConfigs.h"
#include "VideoComponentsFwd.h"

#include <chrono>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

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

    // The best capturer for the formats the encoder takes, with the encoder's source, device,
    // properties and statistics. Throws "... - Invalid encoder supplied." for an empty pointer.
    IScreenCapturerPtr getBestCapturerForEncoder(const IScreenEncoderPtr& encoder) const;
    // The best encoder of the codec for the capturer's frames, on the capturer's device. Throws
    // "... - Invalid capturer supplied." for an empty pointer.
    IScreenEncoderPtr getBestEncoderForCapturer(const IScreenCapturerPtr& capturer, const CodecInformation& codec,
                                                ProcessingMode mode) const;
    // The best encoder of the codec for any input, then the best capturer for it; either
    // selection's error reaches the caller, and no half pair is returned.
    std::pair<IScreenCapturerPtr, IScreenEncoderPtr>
    getOptimumPair(const CodecInformation& codec, unsigned int sourceId,
                   const std::shared_ptr<Utilities::IProperties>& properties,
                   std::shared_ptr<Utilities::Statistics> statistics) const;

    // A chain of created image processors, in processing order, that together perform the roles;
    // each gets the previous one's output as its source. One processor is preferred for many
    // roles; when several modifiers are installed, every one that can be created takes its turn.
    // Empty for no roles. Throws "VideoComponentBuilder::fillImageProcessorRoles - No installed
    // processors to fulfill roles" when roles are wanted and no processor is installed, and the
    // texts of the steps below (without a method name) when they cannot be covered.
    std::vector<ImageProcessorPtr> fillImageProcessorRoles(ImageProcessorConfig config, ImageProcessorRoles roles,
                                                           IPSourceInfo source) const;
    // The roles as segments to cover one after another: the roles alone, or, with several
    // modifiers installed, the other roles, then {Modify}, then {Differ}, empty parts left out.
    std::vector<ImageProcessorRoles>
    segmentImageProcessorRoles(ImageProcessorRoles roles,
                               std::vector<std::shared_ptr<ImageProcessorMetaData>> all) const;
    // For each segment, the role sets that single processors cover and their candidates, in
    // segment order; roles are dropped in enum order until a processor covers what is left.
    // Throws "No more roles to remove, there is no processor to do this thing" or "Failed to find
    // any image processors to fulfill the current roles".
    std::vector<std::pair<ImageProcessorRoles, std::vector<unsigned int>>>
    findImageProcessorsForRoles(const ImageProcessorConfig& config, std::vector<ImageProcessorRoles> segments) const;
    // Creates the first creatable candidate of each match (every creatable one for a match of
    // {Modify} alone); failures are logged at INFO. Throws "Failed to fulfill roles: [..|]" for a
    // match of which nothing could be created; what was made is released with the exception.
    std::vector<ImageProcessorPtr>
    createImageProcessors(const std::vector<std::pair<ImageProcessorRoles, std::vector<unsigned int>>>& matches,
                          const ImageProcessorConfig& config, IPSourceInfo source) const;
    // Whether at least two installed modifiers are supported here (asked without a system).
    bool areMultipleModifiersInstalled(const std::vector<std::shared_ptr<ImageProcessorMetaData>>& all) const;

    static constexpr int kCapturerAttempts = 10;
    // The wait between two attempts at a denied capturer; tests shorten it.
    void setAccessRetryDelay(std::chrono::milliseconds delay) { m_accessRetryDelay = delay; }

private:
    std::chrono::milliseconds m_accessRetryDelay{100};
    std::shared_ptr<VideoComponentFactory> m_factory;
    std::shared_ptr<VideoComponentInfo> m_info;
};

namespace Cxx {
// "[" then each role's text followed by "|", then "]": [Resize|Rotate|], or [] for none.
std::ostream& operator<<(std::ostream& out, const EnumOptions<ImageProcessorRole>& roles);
} // namespace Cxx
