#pragma once

#include <string>

// Text helpers of the Crell library, global as their callers expect.

// The formatted text; a null or empty format gives "". Longer than 4999 characters: the first 4999,
// and a line in the calling thread's log.
std::string stringf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Byte-wise lower case by the C library's tolower.
std::string lowercase(const std::string& text);
void lowercaseInPlace(std::string& text);

// A new copy of text (null is "") in which every non-overlapping occurrence of pattern, left to
// right, is replaced by replacement (null is ""). The caller releases it with delete[].
char* strreplace(const char* pattern, const char* replacement, const char* text);

// Byte for byte, without any character-set conversion: widening keeps the sign of bytes above
// 0x7F, narrowing keeps the low byte.
std::wstring convertToWideString(const std::string& text);
std::string convertToString(const std::wstring& text);
