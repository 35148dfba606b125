#pragma once

#include "ComponentConfigs.h"
#include "ComponentOptions.h"
#include "VideoComponentsFwd.h"

#include <memory>
#include <string>
#include <vector>

// The format checks that every component description shares.

// Whether some entry of the expanded options matches the codec (conditionalEqual).
bool isValidEncodedFormat(const CodecInformation& codec, const std::vector<EncoderOptions>& options);

// Whether some expanded supported format covers (optionallyEqual, supported entry on the left)
// some wanted format; false for an empty list on either side.
bool coversWantedFormat(const std::vector<MediaOptions>& supported, const std::vector<MediaInfo>& wanted);

// Whether the decoder fits the configuration. On false, reason holds the first failing test:
// "Not a valid input format", "Doesn't support the supplied codec" or "Not supported on system".
// Exceptions of the description's own operations pass through.
bool checkForSupport(std::shared_ptr<DecoderMetaData> decoder, IVideoComponentRegistryPtr registry,
                     const DecoderConfig& config, std::string& reason);

// The same for an encoder, over its inputs and the configuration's one input format; the system
// test's reason is "Failed support check".
bool checkForSupport(std::shared_ptr<EncoderMetaData> encoder, IVideoComponentRegistryPtr registry,
                     const EncoderConfig& config, std::string& reason);
