/*
 * Lists the default settings of the DisplayStream generation as text values, each tagged with the
 * role that needs it, and passes them to addSettingRows together with the active modes.
 */
#include "Extensions/Kinetra/VideoProtocol/Generations.h"

#include "Extensions/Kinetra/VideoProtocol/SettingRows.h"

namespace DisplayStream {

void registerProperties(Utilities::IProperties* properties, Cxx::EnumOptions<ExtensionMode> modes)
{
    // Three names also appear in MediaStream's table, which Kinetra::createProperties adds first.
    // ImageCodec.Quality and Legacy.Video.OverrideInstalled have equal values in both;
    // Legacy.Video.AllowOverride differs, so its result depends on that order.
    addSettingRows(
        properties, modes,
        {{"ImageCodec.Preferred", "NC Tavix2 JPEG-LS RAW", SettingRow::SendingSide},
         {"Video.Protocol.AllowCompatibilityPipelines", "0", SettingRow::SendingSide},
         {"Adaptive.Limits.CaptureRate", "1", SettingRow::SendingSide},
         {"Legacy.Video.DisplayStream.ActiveCodec", "", SettingRow::ReceivingSide},
         {"Legacy.Video.DisplayStream.PreferredCodecOrder", "Tavix3 Tavix2 JPEGLS1 RAW", SettingRow::ReceivingSide},
         {"Experience.Mode", "FixedImageQuality", SettingRow::ReceivingSide},
         {"Experience.MinImageQuality", "20", SettingRow::ReceivingSide},
         {"Experience.MinUpdateRate", "30", SettingRow::ReceivingSide},
         {"ImageCodec.Quality", "65", SettingRow::ReceivingSide},
         {"ImageCodec.IsBoostEnabled", "1", SettingRow::ReceivingSide},
         {"MaxImageUpdateRequests", "4", SettingRow::ReceivingSide},
         {"Legacy.Video.AllowOverride", "DisplayStream", SettingRow::Always},
         {"Legacy.Video.OverrideInstalled", "0", SettingRow::Always},
         {"Video.Decoders.Tavix.Threads", "0", SettingRow::Always}});
}

} // namespace DisplayStream
