#pragma once

#include <QStringList>
#include <QWidget>

#include <string>
#include <vector>

namespace Receiver {

// The directory of directory mode: which sender hosts the logged-in user may reach. A widget
// because choosing the file may open a dialog; it is never shown. UI thread.
class Directory : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

public slots:
    // Makes the first path the directory file; an empty list lets the user choose one.
    virtual void setDirectory(const QStringList& paths) = 0;
    virtual QString getDirectory() = 0;
    // The logged-in user's sender hosts, in file order; throws a DirectoryException.
    virtual std::vector<std::string> getHostNames() = 0;
    virtual void reAuthenticateDirectory() = 0;
};

} // namespace Receiver
