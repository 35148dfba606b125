#include "ComponentConfigs.h"

// Spelled out so that a change of members has to decide again what is shared and what copied.
DecoderConfig::DecoderConfig(const DecoderConfig& other)
    : codec(other.codec), source(other.source), size(other.size), hardwareDevice(other.hardwareDevice),
      outputFormats(other.outputFormats), properties(other.properties), unitBytes(other.unitBytes),
      pictures(other.pictures)
{
}
