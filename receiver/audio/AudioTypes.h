#pragma once

// The enumerations the audio player, the recorder and the mixer share.
namespace OrvAudio {

// Sample types of the resampler; the value is also an index of TypeSize.
enum Type : int { TypeUInt8 = 0, TypeInt16 = 1, TypeFloat32 = 2 };

// Device choices of players, recorders and mixers: 0 the default output, 2 the default
// recording device, 5 no device at all (the null player).
enum AudioDevice : int { AudioDeviceDefaultOutput = 0, AudioDeviceDefaultRecording = 2, AudioDeviceNull = 5 };

// The sample width both audio directions convert: the wire also names 8, 24 and 32 bits, but a
// stream of those would be read as 16-bit samples, so such a format is refused with a log line.
constexpr short kStreamSampleBits = 16;

// A mixer's lines; 0 is the master output.
enum MixerLine : int { MixerLineMaster = 0 };

} // namespace OrvAudio
