/*
 * Converts clipboard text to and from the bytes that travel, picks formats by filter and cuts
 * contents into chunks. textToClipboardData() fixes the line ends first and encodes afterwards;
 * clipboardDataToText() decodes first and then restores the line ends. Chunks are cut by byte
 * count without regard to characters, so a receiver has to join them before it decodes.
 */
#include "receiver/clipboard/ClipboardUtilities.h"

#include "utilities/Log/LogStream.h"

#include <QTextCodec>

#include <algorithm>

namespace Utilities {
namespace ClipboardUtilities {

QTextCodec* getCodecForUTF16()
{
    return QTextCodec::codecForName("UTF-16LE");
}

void convertToUtf16(const QString& text, std::string& out)
{
    QTextCodec* codec = getCodecForUTF16();
    if (codec == nullptr) {
        return;
    }
    // The codec writes a byte-order mark unless told not to; the wire has none.
    QString terminated = text;
    terminated.append(QChar(0));
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QByteArray bytes = codec->fromUnicode(terminated.constData(), terminated.size(), &state);
    out.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void convertToAscii(const QString& text, std::string& out)
{
    out.clear();
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        // A character beyond U+FFFF is held as two QChars and so becomes two question marks.
        out.push_back(c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?');
    }
}

void convertLFToCRLF(QString& text)
{
    // Existing CRs go first, or a CR LF already in the text would end up as CR CR LF. "a\r\nb"
    // becomes "a\nb" here and "a\r\nb" again in the next step.
    text.remove(QChar('\r'));
    text.replace(QChar('\n'), QStringLiteral("\r\n"));
    text.append(QChar(0));
}

void convertCRLFToLF(QString& text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

bool isTextFormat(const std::string& format)
{
    return format == CPB_UNICODETEXT || format == CPB_TEXT;
}

bool isFormatSupported(const std::vector<std::string>& formats, const std::string& format)
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

void convertQStringToByteSeq(const QString& text, std::vector<unsigned char>& out, const std::string& format)
{
    std::string bytes;
    if (format == CPB_UNICODETEXT) {
        convertToUtf16(text, bytes);
    } else if (format == CPB_TEXT) {
        convertToAscii(text, bytes);
    } else {
        LOG_ERROR("ClipboardUtilities::convertQStringToByteSeq() requested format not available - " << format);
        out.clear();
        return;
    }
    out.assign(bytes.begin(), bytes.end());
}

void convertByteSeqToQString(const std::vector<unsigned char>& bytes, QString& out, const std::string& format)
{
    out.clear();
    if (format == CPB_UNICODETEXT) {
        std::size_t units = 0;
        // A unit needs both of its bytes, so an odd last byte is ignored, and without a terminator
        // the text ends with the buffer. The bytes 41 00 00 00 give one unit.
        while (2 * units + 1 < bytes.size() && (bytes[2 * units] != 0 || bytes[2 * units + 1] != 0)) {
            ++units;
        }
        out.reserve(static_cast<int>(units));
        for (std::size_t i = 0; i < units; ++i) {
            // The low byte comes first: AC 20 becomes 0x00AC | 0x2000 = 0x20AC, the euro sign.
            out.append(QChar(static_cast<ushort>(bytes[2 * i] | (bytes[2 * i + 1] << 8))));
        }
    } else if (format == CPB_TEXT) {
        // Without a zero byte this is the end of the buffer, and all of it is text.
        const auto end = std::find(bytes.begin(), bytes.end(), 0);
        out = QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(end - bytes.begin()));
    } else {
        LOG_ERROR("ClipboardUtilities::convertByteSeqToQString() remote clipboard format not available - " << format);
    }
}

void filterSupportedFormats(const std::vector<std::string>& formats, const std::string& filter,
                            std::vector<std::string>& out)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // "|13|1|" splits into "", "13", "1" and "". Whole pieces are compared afterwards, so a format
    // "3" does not pass just because "13" contains it.
    for (;;) {
        const std::size_t bar = filter.find('|', start);
        pieces.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) {
            break;
        }
        start = bar + 1;
    }
    for (const std::string& format : formats) {
        if (isFormatSupported(pieces, format)) {
            out.push_back(format);
        }
    }
}

std::string getSupportedFormat(const std::vector<std::string>& formats, const std::string& filter)
{
    std::vector<std::string> passed;
    filterSupportedFormats(formats, filter, passed);
    if (passed.empty()) {
        return std::string();
    }
    // The preference overrides the offered order: for "1", "13" and the filter "|13|1|" the answer
    // is "13", not the first that passed.
    if (isFormatSupported(passed, CPB_UNICODETEXT)) {
        return CPB_UNICODETEXT;
    }
    return passed.front();
}

std::string buildFilter(const std::vector<std::string>& formats)
{
    std::string filter = "|";
    for (const std::string& format : formats) {
        filter += format + "|";
    }
    return filter;
}

// "a\nb" in format "1" becomes 61 0D 0A 62 00 with size 5. Even an empty text yields its
// terminator there, which keeps it apart from the empty ClipboardData that stands for no data.
OrvClipboard::ClipboardData textToClipboardData(const QString& text, const std::string& format)
{
    QString wire = text;
    convertLFToCRLF(wire);
    OrvClipboard::ClipboardData data;
    convertQStringToByteSeq(wire, data.data, format);
    data.size = static_cast<Ice::Int>(data.data.size());
    data.sizeRemaining = 0;
    return data;
}

QString clipboardDataToText(const std::vector<unsigned char>& bytes, const std::string& format)
{
    QString text;
    convertByteSeqToQString(bytes, text, format);
    convertCRLFToLF(text);
    return text;
}

void forEachChunk(const OrvClipboard::ClipboardData& data, std::size_t chunkBytes, bool countFromBytes,
                  const std::function<void(OrvClipboard::ClipboardData&)>& send)
{
    // An empty buffer takes this way too, so send runs at least once for every call.
    if (chunkBytes == 0 || data.data.size() <= chunkBytes) {
        OrvClipboard::ClipboardData whole = data;
        send(whole);
        return;
    }
    // What is left of the whole transfer, including buffers that follow this one. With 10 bytes,
    // size 10, sizeRemaining 5 and chunks of 4, total starts at 15; the chunks hold 4, 4 and 2
    // bytes and report 11, 7 and 5 remaining.
    long long total = (countFromBytes ? static_cast<long long>(data.data.size()) : data.size) + data.sizeRemaining;
    OrvClipboard::ClipboardData chunk;
    for (std::size_t offset = 0; offset < data.data.size(); offset += chunkBytes) {
        const std::size_t n = std::min(chunkBytes, data.data.size() - offset);
        total -= static_cast<long long>(n);
        chunk.size = static_cast<Ice::Int>(n);
        // assign() fills the vector anew on each pass, which is what lets send move the bytes out.
        chunk.data.assign(data.data.begin() + static_cast<std::ptrdiff_t>(offset),
                          data.data.begin() + static_cast<std::ptrdiff_t>(offset + n));
        chunk.sizeRemaining = static_cast<Ice::Int>(std::max<long long>(total, 0));
        send(chunk);
    }
}

std::vector<OrvClipboard::ClipboardData> cutIntoChunks(const OrvClipboard::ClipboardData& data, std::size_t chunkBytes,
                                                       bool countFromBytes)
{
    std::vector<OrvClipboard::ClipboardData> chunks;
    forEachChunk(data, chunkBytes, countFromBytes,
                 [&chunks](OrvClipboard::ClipboardData& chunk) { chunks.push_back(std::move(chunk)); });
    return chunks;
}

} // namespace ClipboardUtilities
} // namespace Utilities
