/*
 * Lists the default settings of the MediaStream generation as text values tagged by role and
 * passes them to addSettingRows. Kinetra::createProperties calls this before DisplayStream's table
 * is added, which matters for names that both contain.
 */
#include "Extensions/Kinetra/VideoProtocol/Generations.h"

#include "Extensions/Kinetra/VideoProtocol/SettingRows.h"

namespace MediaStream {

// Row order carries meaning, since ImageCodec.IsH264Enabled appears twice. With both roles active
// the sending side's "1" comes first and stands; with the receiving role alone that row does not
// apply, and the closing Always row supplies "0". Moving the closing row to the top would turn
// H.264 off for senders too.
void registerProperties(Utilities::IProperties* properties, Cxx::EnumOptions<ExtensionMode> modes)
{
    // The sending side turns H.264 on; the last row gives every other role "0" unless the sending
    // side's row came first.
    addSettingRows(properties, modes,
                   {{"ImageCodec.IsH264Enabled", "1", SettingRow::SendingSide},
                    {"MaxImageUpdateRate", "60", SettingRow::SendingSide},
                    {"Video.H264.ContinuousRefinement", "1", SettingRow::SendingSide},
                    {"ImageCodec.Quality", "65", SettingRow::ReceivingSide},
                    {"ImageCodec.AVC.FrameRate", "30", SettingRow::ReceivingSide},
                    {"ImageCodec.AVC.MaxFrameRate", "60", SettingRow::ReceivingSide},
                    {"ImageCodec.AVC.MinFrameRate", "1", SettingRow::ReceivingSide},
                    {"ImageCodec.AVC.isDynamicAdjustmentEnabled", "1", SettingRow::ReceivingSide},
                    {"ImageCodec.UseGPU", "1", SettingRow::ReceivingSide},
                    {"Network.Timeout.Error", "30000", SettingRow::ReceivingSide},
                    {"Video.Stream.Status", "Active", SettingRow::ReceivingSide},
                    {"Legacy.Video.AllowOverride", "MediaStream", SettingRow::Always},
                    {"Legacy.Video.OverrideInstalled", "0", SettingRow::Always},
                    {"ImageCodec.IsH264Enabled", "0", SettingRow::Always}});
}

} // namespace MediaStream
