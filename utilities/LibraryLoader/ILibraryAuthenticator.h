#pragma once

#include <string>

// Decides whether a shared library file may be opened. Asked by Utilities::LibraryLoader on the
// thread that opens the library, before the file is mapped; an implementation keeps no reference
// to the path it is given.
class ILibraryAuthenticator {
public:
    virtual ~ILibraryAuthenticator() = default;
    // Whether the library at path may be opened.
    virtual bool hasValidSignature(const std::string& path) = 0;
    // Why the last hasValidSignature answered false; empty after an acceptance.
    virtual std::string error() = 0;
};
