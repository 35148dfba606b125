#pragma once

#include <string>

// Texts of the media-stream protocol that both ends agree on: the capability tokens a sender's
// stream control reports (each followed by ";" in its text), the names of the receive path's
// tasks and the sender's status words.
namespace MediaStream {
namespace Globals {

inline const std::string CODEC_H264_GPU = "enctype:H264gpu";
inline const std::string CODEC_H264_CPU = "enctype:H264cpu";
inline const std::string CODEC_NC2 = "enctype:NC2";
inline const std::string CODEC_H264_GPUCapture = "captype:gpu";
inline const std::string CODEC_H264_GPUGrid = "captype:grid";
inline const std::string IceCursorSignalingPlaneSourceName = "IceCursorSignalingPlaneSource";
inline const std::string IceVideoSignalingPlaneSourceName = "IceVideoSignalingPlaneSource";
inline const std::string IceNotificationSignalingPlaneSourceName = "IceNotificationSignalingPlaneSource";
inline const std::string VideoSinkAdapterName = "vidsink";
inline const std::string VideoRendererAdapterPrefixName = "vidrend";
inline const std::string SenderStatusRunning = "Running";
inline const std::string SenderStatusStopped = "Stopped";
inline const std::string SenderStatusCollabMode = "CollabMode";
inline const std::string SenderStatusConnectionCountName = "ConnectionCount";

} // namespace Globals
} // namespace MediaStream
