// One source for the capturer plug-ins; the definition picks the capturer. Their code lives in
// the test program (the capture testing library), which exports it, so the plug-in and the test
// share one SyntheticScreen and one component framework.
#include "Extensions/Kinetra/Pipeline/testing/CapturerPlugins.h"

namespace Utilities {
class Logger;
}

extern "C" __attribute__((visibility("default"))) void VideoComponentPluginInit(IVideoComponentRegistry* registry,
                                                                                Utilities::Logger&)
{
#ifdef CAPTURER_PLUGIN_XSHM
    KinetraCaptureTesting::registerXShmCapturer(registry);
#else
    KinetraCaptureTesting::registerSyntheticCapturer(registry);
#endif
}
