/*
 * Converts through a zero-terminated buffer, so the result ends at the first zero.
 */
#include "QtString.h"

#include <QByteArray>

namespace Utilities {

std::string QtString::convertToUtf8StdString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData());
}

} // namespace Utilities
