/*
 * Checks the capturer's own outputs against the formats a caller wants.
 */
#include "CapturerMetaData.h"

#include "MetadataChecks.h"

bool CapturerMetaData::containsSupportedFormat(const std::vector<MediaInfo>& wanted) const
{
    return coversWantedFormat(supportedOutputs(), wanted);
}
