#include "core/LegacyProtocol/Receiver/Services/ChannelWireChecks.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <cmath>
#include <sstream>
#include <string>

namespace ChannelWireChecks {
namespace {

[[noreturn]] void reject(const std::string& text)
{
    LOG_ERROR("protocol error: " << text);
    throw Utilities::Exception(text);
}

bool isSampleWidth(int bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

void checkAudioFormat(const char* operation, Ice::Short channels, Ice::Short bitsPerSample, Ice::Int sampleRate)
{
    std::ostringstream text;
    if (channels < 1 || channels > 2) {
        text << operation << " channels " << channels << " is outside 1..2";
    } else if (!isSampleWidth(bitsPerSample)) {
        text << operation << " bitsPerSample " << bitsPerSample << " is not one of 8, 16, 24, 32";
    } else if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) {
        text << operation << " sampleRate " << sampleRate << " is outside " << kMinSampleRate << ".." << kMaxSampleRate;
    } else {
        return;
    }
    reject(text.str());
}

void checkStreamVolume(double volume)
{
    // NaN fails both comparisons, so it is caught by testing for the range rather than outside it.
    if (!(volume >= 0.0 && volume <= kMaxStreamVolume)) {
        std::ostringstream text;
        text << "setStreamVolume volume " << volume << " is outside 0.0.." << kMaxStreamVolume;
        reject(text.str());
    }
}

void checkSampleBlock(std::size_t bytes, Ice::Short channels, Ice::Short bitsPerSample)
{
    const std::size_t frame = static_cast<std::size_t>(channels) * static_cast<std::size_t>(bitsPerSample / 8);
    if (frame == 0 || bytes % frame != 0) {
        std::ostringstream text;
        text << "appendToStream samples of " << bytes << " bytes are not whole frames of " << frame << " bytes ("
             << channels << " channels at " << bitsPerSample << " bits)";
        reject(text.str());
    }
}

void checkClipboardPiece(const OrvClipboard::ClipboardData& piece, std::int64_t expectedRemaining,
                         std::size_t itemLimit)
{
    std::ostringstream text;
    const std::int64_t total = static_cast<std::int64_t>(piece.size) + piece.sizeRemaining;
    if (piece.size < 0 || static_cast<std::size_t>(piece.size) != piece.data.size()) {
        text << "clipboard piece size " << piece.size << " does not match its " << piece.data.size() << " bytes";
    } else if (piece.sizeRemaining < 0) {
        text << "clipboard piece sizeRemaining " << piece.sizeRemaining << " is negative";
    } else if (expectedRemaining < 0 && total > static_cast<std::int64_t>(itemLimit)) {
        text << "clipboard item of " << total << " bytes exceeds the limit " << itemLimit;
    } else if (expectedRemaining >= 0 && piece.sizeRemaining != expectedRemaining - piece.size) {
        text << "clipboard piece of " << piece.size << " bytes leaves sizeRemaining " << piece.sizeRemaining
             << " where " << expectedRemaining << " bytes were still to come";
    } else {
        return;
    }
    reject(text.str());
}

} // namespace ChannelWireChecks
