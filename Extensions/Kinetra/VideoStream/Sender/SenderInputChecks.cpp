#include "SenderInputChecks.h"

#include "utilities/Exception.h"

#include <cctype>

namespace SenderInputChecks {

namespace {

bool isWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

void checkOptionKey(const std::string& key)
{
    if (key.empty() || key.size() > kMaxOptionKeyLength) {
        throw Utilities::Exception("Encode configuration option key: length " + std::to_string(key.size()) +
                                   " is outside 1.." + std::to_string(kMaxOptionKeyLength));
    }
    bool wordStart = true;
    for (char c : key) {
        if (c == '.') {
            if (wordStart) {
                throw Utilities::Exception("Encode configuration option key: empty word in '" + key + "'");
            }
            wordStart = true;
        } else if (isWordCharacter(c)) {
            wordStart = false;
        } else {
            throw Utilities::Exception("Encode configuration option key: character " +
                                       std::to_string(static_cast<unsigned char>(c)) + " is not allowed");
        }
    }
    if (wordStart) {
        throw Utilities::Exception("Encode configuration option key: empty word in '" + key + "'");
    }
}

} // namespace

void checkPipelineName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength) {
        throw Utilities::Exception("Pipeline name: length " + std::to_string(name.size()) + " is outside 1.." +
                                   std::to_string(kMaxNameLength));
    }
    for (char c : name) {
        if (!isWordCharacter(c) && c != '-') {
            throw Utilities::Exception("Pipeline name: character " + std::to_string(static_cast<unsigned char>(c)) +
                                       " is not allowed");
        }
    }
}

void checkCandidates(const VideoStream::EncodeConfigurationSeq& candidates)
{
    if (candidates.size() > kMaxCandidates) {
        throw Utilities::Exception("Encode configurations: " + std::to_string(candidates.size()) +
                                   " candidates exceed " + std::to_string(kMaxCandidates));
    }
    for (const auto& candidate : candidates) {
        if (candidate.properties.size() > kMaxOptions) {
            throw Utilities::Exception("Encode configuration options: " + std::to_string(candidate.properties.size()) +
                                       " exceed " + std::to_string(kMaxOptions));
        }
        for (const auto& option : candidate.properties) {
            checkOptionKey(option.first);
            if (option.second.size() > kMaxOptionValueLength) {
                throw Utilities::Exception("Encode configuration option '" + option.first + "': value length " +
                                           std::to_string(option.second.size()) + " exceeds " +
                                           std::to_string(kMaxOptionValueLength));
            }
        }
    }
}

} // namespace SenderInputChecks
