#pragma once

#include <string>

// Texts that the receiver and the video extension agree on (transport names, image quality
// policies, the sender's service name).
namespace OrvCore {
namespace CommonGlobals {

inline const std::string TRANSPORT_TCP = "transporttype:tcp";
inline const std::string TRANSPORT_VESSA_UDP = "transporttype:vessaudp";
inline const std::string FIXED_IMAGE_QUALITY = "FixedImageQuality";
inline const std::string ADJUST_IMAGE_QUALITY = "AdjustImageQuality";
// The same text as ADJUST_IMAGE_QUALITY: senders know the update-rate policy under that name.
inline const std::string ADJUST_UPDATE_RATE = "AdjustImageQuality";
inline const std::string ADJUST_BANDWIDTH = "AdjustBandwidth";
inline const std::string CONFIG_FILE_NOT_WRITABLE =
    "Could not make changes to the config file.\n"
    "Consult the user guide for details on how to get edit access to the config file.";
inline const std::wstring SENDER_SERVICE_NAME = L"tlsender";

} // namespace CommonGlobals
} // namespace OrvCore
