#pragma once

#include <initializer_list>
#include <string>
#include <vector>

// Small text toolkit shared by every subsystem. All functions are reentrant and leave their
// arguments unchanged.
namespace Cxx {

// Pieces between occurrences of a non-empty separator; empty pieces stay, except a trailing one.
std::vector<std::string> split(const std::string& text, const std::string& separator);

// Drops leading blanks (character 32 only) and the trailing run of blanks, CR and LF.
std::string trim(const std::string& text);

bool startsWith(const std::string& text, const std::string& start);
bool endsWith(const std::string& text, const std::string& end);
bool contains(const std::string& text, const std::string& part);

// ECMAScript regular-expression replace; an invalid pattern throws std::regex_error.
std::string replace(const std::string& text, const std::string& pattern, const std::string& replacement);

// Capture groups of all successive non-empty matches; an invalid pattern gives an empty list.
std::vector<std::string> search(const std::string& text, const std::string& pattern);

std::string mergeStrings(const std::string& separator, const std::vector<std::string>& list);
std::string mergeStrings(const std::string& separator, std::initializer_list<std::string> list);

// UTF-8 <-> one code point per wchar_t, with the byte-wise fallbacks that let UTF-8 widened byte
// by byte come back unchanged.
std::string wStringToString(const std::wstring& text);
std::wstring stringToWstring(const std::string& text);

} // namespace Cxx
