#pragma once

#include "utilities/EnumParser.h"

#include <QMetaType>

// The mode of a display window. Signals and slots carry it by value under the type text
// "WindowMode", so string-based connections read "changeWindowMode( WindowMode )". `maximized` and
// `unknown` are never sent by the menu bar or a toolbar.
CXX_ENUM(WindowMode, bordered, borderless, maximized, fullscreen, unknown)

Q_DECLARE_METATYPE(WindowMode)

namespace Receiver {

// Registers WindowMode with Qt's meta-type system so queued connections can carry it. Idempotent;
// any thread.
void registerWindowModeMetaType();

} // namespace Receiver
