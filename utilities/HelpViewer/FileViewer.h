#pragma once

#include <QString>

namespace Utilities {

// A viewer of one file, held by a help viewer as an owned copy. UI thread only.
class FileViewer {
public:
    virtual ~FileViewer() = default;
    virtual FileViewer* clone() const = 0;
    // May throw a FileViewerException.
    virtual void show(const QString& file) = 0;
    virtual QString name() const = 0;
    // Throws a FileViewerException when the file cannot be shown.
    virtual void validate(const QString& file) const = 0;
};

} // namespace Utilities
