#include "Extensions/Kinetra/VideoComponents/BuiltInComponents.h"

#include "Extensions/Kinetra/DecodePipeline/BuiltInDecoders.h"
#include "Extensions/Kinetra/Encoders/TavixEncoders/BuiltInEncoders.h"
#include "Extensions/Kinetra/ImageProcessors/BuiltInImageProcessors.h"

namespace {

// The library's top puts the families together, so that the component framework below it names
// no codec; each family lists its own members in the order that gives them their ids.
BuiltInComponents librarySet()
{
    BuiltInComponents builtIns;
    builtIns.decoders = builtInDecoders();
    builtIns.encoders = builtInEncoders();
    builtIns.imageProcessors = builtInImageProcessors();
    return builtIns;
}

// Installed while the program or library that links this unit whole starts, before any of its
// code can ask the framework for a registry: the framework holds no link-time reference to the
// codecs above it.
const bool g_installed = (BuiltInComponents::setStandardSource(&librarySet), true);

} // namespace
