#include "LogStream.h"

#include <IceUtil/Exception.h>
#include <QString>

#include <cstring>

std::wostream& operator<<(std::wostream& stream, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    Utilities::Log::appendNarrow(stream, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return stream;
}

std::wostream& operator<<(std::wostream& stream, const IceUtil::Exception& exception)
{
    if (exception.ice_file() != nullptr && exception.ice_line() > 0) {
        Utilities::Log::appendNarrow(stream, exception.ice_file());
        stream << L':' << exception.ice_line() << L": ";
    }
    Utilities::Log::appendNarrow(stream, exception.ice_id());
    return stream;
}

namespace Utilities {
namespace Log {

void appendNarrow(std::wostream& stream, std::string_view text)
{
    for (char c : text) {
        stream.put(static_cast<wchar_t>(static_cast<signed char>(c)));
    }
}

std::string qualifiedName(const char* prettyFunction)
{
    const std::string text(prettyFunction);
    // The parameter list opens at the first '(' outside template brackets; "operator()" is the
    // one name that itself holds parentheses.
    std::size_t open = std::string::npos;
    int angle = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<') {
            ++angle;
        } else if (c == '>' && angle > 0) {
            --angle;
        } else if (c == '(' && angle == 0) {
            if (i >= 8 && text.compare(i - 8, 8, "operator") == 0 && text.compare(i, 2, "()") == 0) {
                i += 1;
                continue;
            }
            if (text.compare(i, 12, "(anonymous n") == 0) {
                i = text.find(')', i);
                if (i == std::string::npos) {
                    break;
                }
                continue;
            }
            open = i;
            break;
        }
    }
    if (open == std::string::npos) {
        return text;
    }
    std::size_t begin = 0;
    angle = 0;
    for (std::size_t i = open; i-- > 0;) {
        const char c = text[i];
        if (c == '>' || c == ')') {
            ++angle;
        } else if ((c == '<' || c == '(') && angle > 0) {
            --angle;
        } else if (c == ' ' && angle == 0) {
            begin = i + 1;
            break;
        }
    }
    // clang writes a reference or pointer return type against the name ("T &A::f()").
    while (begin < open && (text[begin] == '&' || text[begin] == '*')) {
        ++begin;
    }
    return text.substr(begin, open - begin);
}

LogStream::LogStream(Level level, const std::string& function)
{
    appendNarrow(m_stream, levelWord(level));
    appendNarrow(m_stream, function);
    m_stream << L" - ";
}

LogStream::LogStream(Level level)
{
    appendNarrow(m_stream, levelWord(level));
}

LogStream& LogStream::operator<<(const char* text)
{
    appendNarrow(m_stream, text != nullptr ? std::string_view(text) : std::string_view("(null)"));
    return *this;
}

LogStream& LogStream::operator<<(const std::string& text)
{
    appendNarrow(m_stream, text);
    return *this;
}

LogStream& LogStream::operator<<(std::string_view text)
{
    appendNarrow(m_stream, text);
    return *this;
}

LogStream& LogStream::operator<<(char c)
{
    appendNarrow(m_stream, std::string_view(&c, 1));
    return *this;
}

LogStream& LogStream::operator<<(const wchar_t* text)
{
    m_stream << (text != nullptr ? text : L"(null)");
    return *this;
}

LogStream& LogStream::operator<<(const std::wstring& text)
{
    m_stream << text;
    return *this;
}

LogStream& LogStream::operator<<(const QString& text)
{
    ::operator<<(m_stream, text);
    return *this;
}

void LogStream::flush()
{
    m_stream << L'\n';
    m_stream.flush();
    g_logger.logMessage(m_stream.str());
}

} // namespace Log
} // namespace Utilities
