#pragma once

#include "TableHandler.h"

namespace Receiver {

using TableHandlerBool = TableHandler<UIDirectorHandlerBool>;
using TableHandlerInt = TableHandler<UIDirectorHandlerInt>;
using TableHandlerString = TableHandler<UIDirectorHandlerString>;
using TableHandlerWindowMode = TableHandler<UIDirectorHandlerWindowMode>;

} // namespace Receiver

// Opens the declaration of a UI-director setting handler of the handler table: its number, its Qt
// face (Bool, Int, String or WindowMode) and the constructor with the director as the only
// argument. The overrides follow, then TELVANE_HANDLER_END.
#define TELVANE_HANDLER_CLASS(Name, Face, Number)                                                                      \
    class Name : public TableHandler##Face {                                                                           \
    public:                                                                                                            \
        static constexpr int NUMBER = Number;                                                                          \
        explicit Name(IUiDirector& director) : TableHandler##Face(director, Number) {}

#define TELVANE_HANDLER_END                                                                                            \
    }                                                                                                                  \
    ;
