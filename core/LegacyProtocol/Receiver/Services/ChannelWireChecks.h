#pragma once

#include <ClipboardSessionIceIntf.h>

#include <Ice/Config.h>

#include <cstddef>
#include <cstdint>

// Checks of the values a sender supplies on the audio and clipboard channels, made by the
// receiver's side where it uses them: the interfaces carry these values unchecked, and senders
// rely on the interfaces as they are. Each failure is logged at ERROR naming the field and the
// limit and thrown as Utilities::Exception with the same text. Reentrant.
namespace ChannelWireChecks {

// What the player and the recorder can be asked for.
constexpr int kMinSampleRate = 8000;
constexpr int kMaxSampleRate = 192000;
// The gain a stream volume may set: silence to the device's full level.
constexpr double kMaxStreamVolume = 1.0;

// A stream or recorder format: channels 1 or 2, bitsPerSample 8, 16, 24 or 32, sampleRate
// kMinSampleRate..kMaxSampleRate. operation names the call in the message ("openStream").
void checkAudioFormat(const char* operation, Ice::Short channels, Ice::Short bitsPerSample, Ice::Int sampleRate);

// A finite gain of 0.0..kMaxStreamVolume.
void checkStreamVolume(double volume);

// A block of samples holds whole sample frames of the format (checked before) it is played in.
void checkSampleBlock(std::size_t bytes, Ice::Short channels, Ice::Short bitsPerSample);

// One piece of clipboard content. size equals the bytes carried and sizeRemaining is not
// negative; the first piece of an item (expectedRemaining < 0) announces at most itemLimit bytes
// in all, and every later piece continues the run: its sizeRemaining is the previous piece's
// less its own size. The caller keeps piece.sizeRemaining as the next expectedRemaining, -1
// again once it is 0.
void checkClipboardPiece(const OrvClipboard::ClipboardData& piece, std::int64_t expectedRemaining,
                         std::size_t itemLimit);

} // namespace ChannelWireChecks
