#include "FilePermissions.h"

#include <QFileInfo>

namespace Utilities {

bool FilePermissions::isFileReadable(const std::string& path)
{
    return isFileReadable(QString::fromUtf8(path.c_str()));
}

bool FilePermissions::isFileReadable(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isReadable() && !info.isDir();
}

bool FilePermissions::isFileExecutable(const std::string& path)
{
    return isFileExecutable(QString::fromUtf8(path.c_str()));
}

bool FilePermissions::isFileExecutable(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && (info.isBundle() || info.suffix() == QLatin1String("app"))) {
        return true;
    }
    return info.exists() && info.isExecutable() && !info.isDir();
}

} // namespace Utilities
