#include "MediaInfoText.h"

#include "utilities/Log/LogStream.h"

std::wostream& operator<<(std::wostream& stream, const MediaInfo& media)
{
    stream << L"[";
    Utilities::Log::appendNarrow(stream, Cxx::getParser<PixelLayout>().toString(media.pixelLayout()));
    stream << L",";
    Utilities::Log::appendNarrow(stream, Cxx::getParser<ComponentBits>().toString(media.componentBits()));
    stream << L",";
    Utilities::Log::appendNarrow(stream, Cxx::getParser<MediaId>().toString(media.mediaId()));
    return stream << L"]";
}
