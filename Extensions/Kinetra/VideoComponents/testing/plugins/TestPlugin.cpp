// One source for the test plug-ins; the definitions pick the variant. The plug-ins are left with
// undefined references to the framework, which the test program exports, so the framework's code
// and globals exist once in the process.
#include "Extensions/Kinetra/VideoComponents/DecoderMetaData.h"
#include "Extensions/Kinetra/VideoComponents/IVideoComponentRegistry.h"

#include "utilities/Log/Logger.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// An H.264 decoder description that creates nothing.
class PluginDecoderMetaData : public DecoderMetaData {
public:
    std::string name() const override { return TEST_PLUGIN_NAME; }
    Speed speed() const override { return 1; }
    std::vector<PropertyInfo> properties() const override
    {
        PropertyInfo info;
        info.name = "Video.TestPlugin." TEST_PLUGIN_NAME;
        info.value = "on";
        return {info};
    }
    bool isSupported(ISystemInterface*) const override { return true; }
    std::vector<MediaOptions> supportedOutputs() const override
    {
        return {MediaOptions{{PixelLayout::BGRA}, {ComponentBits::Bits_8}, {MediaId::Any}}};
    }
    std::vector<EncoderOptions> supportedEncodeFormats() const override
    {
        return {EncoderOptions({"H264"}, {ComponentBits::Any}, {ChromaSampling::Any}, false)};
    }
    IScreenDecoderPtr createDecoder(DecoderConfig) const override { return nullptr; }
};

} // namespace

#ifndef TEST_PLUGIN_NO_INIT
extern "C" __attribute__((visibility("default"))) void VideoComponentPluginInit(IVideoComponentRegistry* registry,
                                                                                Utilities::Logger&)
{
    registry->registerDecoder(std::make_shared<PluginDecoderMetaData>());
#ifdef TEST_PLUGIN_THROWS
    throw std::runtime_error("plugin refuses to start");
#endif
}
#endif

#ifdef TEST_PLUGIN_UNLOAD
// Writes how many decoders are still registered when the unload entry runs to the file that
// KINETRA_TEST_UNLOAD_RECORD names.
extern "C" __attribute__((visibility("default"))) void VideoComponentPluginUnload(IVideoComponentRegistry* registry)
{
    if (const char* record = std::getenv("KINETRA_TEST_UNLOAD_RECORD")) {
        if (std::FILE* file = std::fopen(record, "a")) {
            std::fprintf(file, "%zu\n", registry->getRegisteredDecoders().size());
            std::fclose(file);
        }
    }
}
#endif

#ifdef TEST_PLUGIN_NO_INIT
extern "C" __attribute__((visibility("default"))) int notAVideoPlugin()
{
    return 1;
}
#endif
