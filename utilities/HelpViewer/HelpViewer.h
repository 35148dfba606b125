#pragma once

#include "FileViewer.h"

#include <QString>

#include <memory>

namespace Utilities {

// Shows the user guide through a viewer, when it holds one. UI thread only; what the viewer
// throws (a FileViewerException) passes through.
class HelpViewer {
public:
    explicit HelpViewer(const QString& helpFile);
    HelpViewer(const QString& helpFile, const FileViewer& viewer);
    virtual ~HelpViewer();

    virtual void setViewer(const FileViewer& viewer);
    virtual void setHelpFile(const QString& path);
    // The viewer's name with native separators, empty without a viewer.
    virtual QString getViewerName() const;
    virtual void validate();
    virtual void showViewer();

    const QString& getHelpFile() const { return m_helpFile; }

protected:
    std::unique_ptr<FileViewer> m_viewer;
    QString m_helpFile;
};

// The platform's kind: the system opens the guide with its default application. A guide that is
// not there throws FileNotFoundException; the system's refusal to open one that is there throws
// FileViewerExecutionException.
class MacHelpViewer : public HelpViewer {
public:
    explicit MacHelpViewer(const QString& helpFile) : HelpViewer(helpFile) {}
    void setViewer(const FileViewer&) override {}
    QString getViewerName() const override { return QString(); }
    void validate() override {}
    void showViewer() override;
};

// Used as a process-wide singleton by its callers; holds nothing.
class HelpViewerFactory {
public:
    // A new viewer owned by the caller, for the guide in the application's Resources folder.
    HelpViewer* createHelpViewer() const;
    // This platform has no file viewers: always null.
    FileViewer* createFileViewer(const QString& path) const;
};

} // namespace Utilities
