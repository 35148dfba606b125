// The libx264 test encoder as a component plug-in, so that libKinetra's own component registry
// offers it (under "MFXEncoder", the name its stream control probes for encoding on the CPU). The
// encoder's code lives in the sender host, which exports it.
#include "Extensions/Kinetra/VideoComponents/VideoComponentsFwd.h"

namespace Utilities {
class Logger;
}

namespace WholeRoad {
void registerX264TestEncoder(IVideoComponentRegistry* registry);
}

extern "C" __attribute__((visibility("default"))) void VideoComponentPluginInit(IVideoComponentRegistry* registry,
                                                                                Utilities::Logger&)
{
    WholeRoad::registerX264TestEncoder(registry);
}
