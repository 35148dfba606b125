#pragma once

#include "LogLevel.h"
#include "Logger.h"

#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

class QString;
namespace IceUtil {
class Exception;
}

// The log text is built on a wide stream. Narrow text (UTF-8) is widened byte by byte as signed
// 8-bit values, which Cxx::wStringToString turns back into the same bytes.
std::wostream& operator<<(std::wostream& stream, const QString& text);
std::wostream& operator<<(std::wostream& stream, const IceUtil::Exception& exception);

namespace Utilities {
namespace Log {

void appendNarrow(std::wostream& stream, std::string_view text);

// The qualified function name out of the compiler's signature text: from after the last blank
// before the name up to its opening parenthesis ("Receiver::UIDirector::createMicSession").
std::string qualifiedName(const char* prettyFunction);

namespace Detail {
template <typename T, typename = void> struct HasWideOutput : std::false_type {
};
template <typename T>
struct HasWideOutput<T, std::void_t<decltype(std::declval<std::wostream&>() << std::declval<const T&>())>>
    : std::true_type {
};
template <typename T, typename = void> struct HasNarrowOutput : std::false_type {
};
template <typename T>
struct HasNarrowOutput<T, std::void_t<decltype(std::declval<std::ostream&>() << std::declval<const T&>())>>
    : std::true_type {
};
} // namespace Detail

// One logging statement's text: level word, qualified name, " - ", the parts and a line feed.
// Without a function name the parts follow the level word directly: for texts that carry a fixed
// name of their own in its place.
class LogStream {
public:
    LogStream(Level level, const std::string& function);
    explicit LogStream(Level level);

    LogStream& operator<<(const char* text);
    LogStream& operator<<(const std::string& text);
    LogStream& operator<<(std::string_view text);
    LogStream& operator<<(char c);
    LogStream& operator<<(const wchar_t* text);
    LogStream& operator<<(const std::wstring& text);
    LogStream& operator<<(const QString& text);

    template <typename T> LogStream& operator<<(const T& value)
    {
        if constexpr (Detail::HasWideOutput<T>::value) {
            m_stream << value;
        } else {
            static_assert(Detail::HasNarrowOutput<T>::value, "no stream operator for this type");
            std::ostringstream narrow;
            narrow << value;
            appendNarrow(m_stream, narrow.str());
        }
        return *this;
    }

    // Writes the finished line to g_logger.
    void flush();

private:
    std::wostringstream m_stream;
};

} // namespace Log
} // namespace Utilities

// The logging statement: compares the level first, so a suppressed statement formats nothing.
#define TELVANE_LOG(level, parts)                                                                                      \
    do {                                                                                                               \
        if (::g_logger.isEnabled(level)) {                                                                             \
            static const std::string telvaneLogFunction_ = ::Utilities::Log::qualifiedName(__PRETTY_FUNCTION__);       \
            ::Utilities::Log::LogStream telvaneLogStream_(level, telvaneLogFunction_);                                 \
            telvaneLogStream_ << parts;                                                                                \
            telvaneLogStream_.flush();                                                                                 \
        }                                                                                                              \
    } while (false)

// A line that a method's work writes from the callback that finishes it (an asynchronous call's
// answer), under that method's qualified name, a string literal: the line reads as it did when the
// method waited for the answer itself.
#define TELVANE_LOG_FOR(level, function, parts)                                                                        \
    do {                                                                                                               \
        if (::g_logger.isEnabled(level)) {                                                                             \
            ::Utilities::Log::LogStream telvaneLogStream_(level, function);                                            \
            telvaneLogStream_ << parts;                                                                                \
            telvaneLogStream_.flush();                                                                                 \
        }                                                                                                              \
    } while (false)

// A statement whose text begins with a fixed name of its own, written in place of the function's.
#define TELVANE_LOG_BARE(level, parts)                                                                                 \
    do {                                                                                                               \
        if (::g_logger.isEnabled(level)) {                                                                             \
            ::Utilities::Log::LogStream telvaneLogStream_(level);                                                      \
            telvaneLogStream_ << parts;                                                                                \
            telvaneLogStream_.flush();                                                                                 \
        }                                                                                                              \
    } while (false)

#define LOG_ERROR_FOR(function, parts) TELVANE_LOG_FOR(::Utilities::Log::ERROR, function, parts)
#define LOG_WARN_FOR(function, parts) TELVANE_LOG_FOR(::Utilities::Log::WARN, function, parts)
#define LOG_INFO_FOR(function, parts) TELVANE_LOG_FOR(::Utilities::Log::INFO, function, parts)
#define LOG_DEBUG_FOR(function, parts) TELVANE_LOG_FOR(::Utilities::Log::DEBUG, function, parts)

#define LOG_FATAL(parts) TELVANE_LOG(::Utilities::Log::FATAL, parts)
#define LOG_ERROR(parts) TELVANE_LOG(::Utilities::Log::ERROR, parts)
#define LOG_WARN(parts) TELVANE_LOG(::Utilities::Log::WARN, parts)
#define LOG_INFO(parts) TELVANE_LOG(::Utilities::Log::INFO, parts)
#define LOG_DEBUG(parts) TELVANE_LOG(::Utilities::Log::DEBUG, parts)
