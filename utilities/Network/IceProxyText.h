#pragma once

#include <cstddef>
#include <string>

// Edits of an Ice proxy's text form, made by a single pass over the text: the text comes from a
// sender, and a backtracking regular expression recurses once per character of what it matches
// (a host of twenty thousand characters overflows the stack). Any thread.
namespace Utilities {
namespace IceProxyText {

// The longest proxy text edited: about two hundred endpoints, each with a host name of the
// longest a name server answers (253 characters) and every option Ice writes.
constexpr std::size_t kMaxLength = 64 * 1024;

// Every "-h", one blank (any white space) and the word that follows (up to the next white space)
// replaced by "-h " and hostText, from left to right, as the pattern "-h\s\S+" would.
std::string replaceHosts(const std::string& text, const std::string& hostText);

// Every "-p " and the digits that follow it replaced by "-p " and portText, as the pattern
// "-p [0-9]+" would.
std::string replacePorts(const std::string& text, const std::string& portText);

} // namespace IceProxyText
} // namespace Utilities
