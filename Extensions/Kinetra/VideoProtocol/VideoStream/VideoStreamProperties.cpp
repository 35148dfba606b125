/*
 * Supplies the VideoStream generation's default settings as text and leaves the choice of rows by
 * role to addSettingRows.
 */
#include "Extensions/Kinetra/VideoProtocol/Generations.h"

#include "Extensions/Kinetra/VideoProtocol/SettingRows.h"

namespace VideoStream {

void registerProperties(Utilities::IProperties* properties, Cxx::EnumOptions<ExtensionMode> modes)
{
    // The enable switch is the one row for both roles, because createClient and createService both
    // read it through isVSEnabled.
    addSettingRows(
        properties, modes,
        {{"Experience.Mode", "FixedImageQuality", SettingRow::ReceivingSide},
         {"Experience.MinImageQuality", "20", SettingRow::ReceivingSide},
         {"Experience.MinUpdateRate", "30", SettingRow::ReceivingSide},
         {"ImageCodec.Quality", "65", SettingRow::ReceivingSide},
         {"Legacy.Video.DisplayStream.PreferredCodecOrder", "Tavix3 Tavix2 JPEGLS1 RAW", SettingRow::ReceivingSide},
         {"Video.Protocol.VideoStream.Enabled", "0", SettingRow::Always}});
}

} // namespace VideoStream
