#pragma once

#include "utilities/EnumParser.h"

// The media-graph failure messages a session may show, and their table of icon kinds and texts.
namespace Messages {

// The text forms (Cxx::getParser<Messages::Id::Value>()) name the ids in log lines. LAST_ID and any
// higher value show a free text.
struct Id {
    CXX_MEMBER_ENUM(Value, MORVEL_GRAPH_CPU_RESOLUTION_EXCEEDED = 0, MORVEL_GRPAH_GPU_UNSUPPORTED_CONFIGURATION = 1,
                    MORVEL_GRAPH_CAPTURER_UNSUPPORTED = 2, MORVEL_GRAPH_INTERNAL_FAILURE = 3, LAST_ID = 4)
};

struct Message {
    int kind;         // a QMessageBox::Icon number
    const char* text; // UTF-8
};

// One entry for each id below LAST_ID.
extern const Message messages[Id::LAST_ID];

} // namespace Messages
