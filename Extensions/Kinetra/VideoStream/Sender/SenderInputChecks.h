#pragma once

#include <VideoStreamSourceIce.h>

#include <cstddef>
#include <string>

// Bounds on what a receiver names: pipeline names become servant identities and property
// subtrees, option keys become settings. Each check throws Utilities::Exception naming the field
// and the limit.
namespace SenderInputChecks {

constexpr std::size_t kMaxNameLength = 64;
constexpr std::size_t kMaxCandidates = 16;
constexpr std::size_t kMaxOptions = 32;
constexpr std::size_t kMaxOptionKeyLength = 128;
constexpr std::size_t kMaxOptionValueLength = 256;

// 1 to 64 of A-Z, a-z, 0-9, "_" and "-": no separator of identities ("/", ",") or settings (".").
void checkPipelineName(const std::string& name);
// At most 16 candidates, each with at most 32 options; keys are dot-separated words of A-Z, a-z,
// 0-9 and "_" up to 128 characters, values up to 256.
void checkCandidates(const VideoStream::EncodeConfigurationSeq& candidates);

} // namespace SenderInputChecks
