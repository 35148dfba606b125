#pragma once

#include <ClipboardSessionIceIntf.h>

#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QTextCodec;

// The text formats of the clipboard channel and their conversions. Only text travels: "1" is
// Latin-1 with CR LF line ends and one zero byte at the end, "13" UTF-16LE without a byte-order
// mark, CR LF line ends and one zero code unit at the end. A format filter is a "|"-separated
// list ("|13|1|"); the empty pieces at its ends count as names. Stateless; any thread.
namespace Utilities {
namespace ClipboardUtilities {

namespace {
const std::string CPB_TEXT = "1";
const std::string CPB_UNICODETEXT = "13";
} // namespace

// The largest number of data bytes one chunk on the wire carries.
constexpr std::size_t kMaxChunkBytes = 0x40000;

// The platform's "UTF-16LE" codec, or null.
QTextCodec* getCodecForUTF16();

// UTF-16LE of text plus one zero code unit; without the codec out is left as it was.
void convertToUtf16(const QString& text, std::string& out);
// Latin-1, one byte a character; characters outside it become '?'. Nothing is appended.
void convertToAscii(const QString& text, std::string& out);
// Drops every CR, turns every LF into CR LF and appends one zero character.
void convertLFToCRLF(QString& text);
// Turns CR LF into LF; a lone CR stays.
void convertCRLFToLF(QString& text);

bool isTextFormat(const std::string& format);
bool isFormatSupported(const std::vector<std::string>& formats, const std::string& format);

// The bytes of text in format ("13" or "1"); another format logs an error and gives no bytes.
void convertQStringToByteSeq(const QString& text, std::vector<unsigned char>& out, const std::string& format);
// The text of bytes in format, up to the first zero unit; another format logs an error and gives
// the empty text.
void convertByteSeqToQString(const std::vector<unsigned char>& bytes, QString& out, const std::string& format);

// Appends to out, in offered order, the formats that pass filter.
void filterSupportedFormats(const std::vector<std::string>& formats, const std::string& filter,
                            std::vector<std::string>& out);
// The format to ask for from the offered list: "13" when it passes, else the first that passes,
// else the empty string (ask for nothing).
std::string getSupportedFormat(const std::vector<std::string>& formats, const std::string& filter);

// The filter that lets exactly these formats through: "|" then each name followed by "|".
std::string buildFilter(const std::vector<std::string>& formats);

// A clipboard text as one ClipboardData in format: line ends made CR LF, the terminator added.
OrvClipboard::ClipboardData textToClipboardData(const QString& text, const std::string& format);
// A complete content's bytes back to clipboard text in format, line ends made LF.
QString clipboardDataToText(const std::vector<unsigned char>& bytes, const std::string& format);

// Cuts data into wire chunks of at most chunkBytes each, continuing the count of the transfer it
// belongs to. A buffer that fits goes unchanged. The running total starts from data.size, or from
// the byte count when countFromBytes (the two agree for everything this side makes).
// The same, handing each chunk to send in order as it is cut, so no second copy of the whole
// content is held. send may take the chunk's bytes (it is refilled for the next); a buffer that
// fits is handed over as a copy.
void forEachChunk(const OrvClipboard::ClipboardData& data, std::size_t chunkBytes, bool countFromBytes,
                  const std::function<void(OrvClipboard::ClipboardData&)>& send);
std::vector<OrvClipboard::ClipboardData> cutIntoChunks(const OrvClipboard::ClipboardData& data,
                                                       std::size_t chunkBytes = kMaxChunkBytes,
                                                       bool countFromBytes = false);

} // namespace ClipboardUtilities
} // namespace Utilities
