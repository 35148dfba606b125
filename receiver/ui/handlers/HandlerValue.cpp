/*
 * Turns a window-mode property's text into its enum value, and composes the two error lines with
 * which handlers report an unreadable value or a failed slot.
 */
#include "HandlerValue.h"

#include "utilities/EnumParser.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

WindowMode HandlerValue<WindowMode>::read(const Utilities::QProperty& property)
{
    // Goes through UTF-8 because the text is handed on as a std::string.
    return Cxx::getParser<WindowMode>().fromString(property.slotGetValueAsQString().toUtf8().toStdString());
}

void logUnreadable(const QString& handler, const std::string& key, const char* what)
{
    LOG_ERROR(handler.toStdString() << "::slotPropertyHandler - \"" << key << "\": " << what
                                    << " Nothing applied; the current state is kept.");
}

void logHandlerFailure(const QString& handler, const char* slot, const char* what)
{
    LOG_ERROR(handler.toStdString() << "::" << slot << " - " << what);
}

} // namespace Receiver
