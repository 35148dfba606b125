#pragma once

#include "receiver/ui/receiver/QProperty.h"
#include "receiver/windows/contract/WindowMode.h"

#include <QString>

namespace Receiver {

// How a setting handler of value type T reads its property: bool, int and QString through the
// property's typed getters, WindowMode by parsing the text with the enum's names ("bordered",
// "borderless", "maximized", "fullscreen", "unknown"), which throws Utilities::Exception for any other
// text. Any thread the property may be read on.
template <typename T> struct HandlerValue;

template <> struct HandlerValue<bool> {
    static bool read(const Utilities::QProperty& property) { return property.slotGetValueAsBool(); }
};

template <> struct HandlerValue<int> {
    static int read(const Utilities::QProperty& property) { return property.slotGetValueAsInt(); }
};

template <> struct HandlerValue<QString> {
    static QString read(const Utilities::QProperty& property) { return property.slotGetValueAsQString(); }
};

template <> struct HandlerValue<WindowMode> {
    static WindowMode read(const Utilities::QProperty& property);
};

// The ERROR lines of the handler family, composed in one place: a property value the handler cannot
// read (it then applies nothing), and an operation that failed inside a slot.
void logUnreadable(const QString& handler, const std::string& key, const char* what);
void logHandlerFailure(const QString& handler, const char* slot, const char* what);

} // namespace Receiver
