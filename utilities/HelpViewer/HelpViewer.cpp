/*
 * Holds a help file path and an optional viewer, and passes validation and display on to that
 * viewer. The macOS kind bypasses the viewer and hands the path to the system's opener after its
 * own check.
 */
#include "HelpViewer.h"

#include "FileViewerException.h"
#include "platform/AppServices/AppServices.h"

#include <QDir>
#include <QFileInfo>

namespace Utilities {

HelpViewer::HelpViewer(const QString& helpFile) : m_helpFile(helpFile) {}

HelpViewer::HelpViewer(const QString& helpFile, const FileViewer& viewer)
    : m_viewer(viewer.clone()), m_helpFile(helpFile)
{
}

HelpViewer::~HelpViewer() = default;

void HelpViewer::setViewer(const FileViewer& viewer)
{
    // The clone is made before the old viewer is deleted, so a reference to the held viewer itself
    // still works.
    m_viewer.reset(viewer.clone());
}

void HelpViewer::setHelpFile(const QString& path)
{
    m_helpFile = path;
}

QString HelpViewer::getViewerName() const
{
    return m_viewer ? QDir::toNativeSeparators(m_viewer->name()) : QString();
}

void HelpViewer::validate()
{
    if (m_viewer) {
        m_viewer->validate(m_helpFile);
    }
}

void HelpViewer::showViewer()
{
    if (m_viewer) {
        m_viewer->show(m_helpFile);
    }
}

void MacHelpViewer::showViewer()
{
    // The system's opener fails alike for a missing file and a missing application; the person
    // is told which.
    if (!QFileInfo(m_helpFile).isFile()) {
        // An empty path and a folder end here too, since neither is a regular file.
        throw FileNotFoundException("FileNotFoundException");
    }
    if (!Utilities::openFile(m_helpFile.toUtf8().toStdString())) {
        throw FileViewerExecutionException();
    }
}

HelpViewer* HelpViewerFactory::createHelpViewer() const
{
    const QString dir = QString::fromUtf8(Utilities::getProcessPath().c_str());
    // The path keeps its ".." step unresolved, and whether the guide exists is first checked in
    // showViewer().
    return new MacHelpViewer(dir + QStringLiteral("/../Resources/TavixVordaUserGuide.pdf"));
}

FileViewer* HelpViewerFactory::createFileViewer(const QString&) const
{
    return nullptr;
}

} // namespace Utilities
