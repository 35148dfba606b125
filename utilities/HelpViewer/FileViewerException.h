#pragma once

#include "utilities/Exception.h"

namespace Utilities {

// Failures of showing help; each carries one message text.
class FileViewerException : public Exception {
public:
    using Exception::Exception;
};

// No usable viewer.
class FileViewerNotFoundException : public FileViewerException {
public:
    using FileViewerException::FileViewerException;
};

// The help file is missing.
class FileNotFoundException : public FileViewerException {
public:
    using FileViewerException::FileViewerException;
};

// Starting the viewer failed.
class FileViewerExecutionException : public FileViewerException {
public:
    FileViewerExecutionException() : FileViewerException("FileViewerExecutionException") {}
};

} // namespace Utilities
