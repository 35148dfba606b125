#pragma once

#include "utilities/CustomEvent.h"

#include <string>

// The kind of a status text: a final one (connected, disconnected, a failure) leaves the status
// line after its turn, one of work in progress (connecting, authenticating) stays until another
// follows it.
enum StatusMessageType { STATUS_FINAL = 0, STATUS_IN_PROGRESS = 1 };

// One status text for the control panel's status line, posted from any thread. Each receiver gets
// an event of its own, which Qt deletes after delivery; the status line keeps copies. A text that
// gives way (a display refused on a connected session, which a sender can repeat at will) stands in
// the status line's queue only until any later text is queued: of a run of them the last one is
// shown, and a text of another kind is never held behind them.
class ZqStatusEvent : public Utilities::CustomEvent<ZqStatusEvent> {
public:
    ZqStatusEvent(std::string text, StatusMessageType type, bool givesWay = false)
        : m_text(std::move(text)), m_type(type), m_givesWay(givesWay)
    {
    }

    // UTF-8.
    const std::string& getStatus() const { return m_text; }
    StatusMessageType getStatusMessageType() const { return m_type; }
    bool givesWay() const { return m_givesWay; }

private:
    std::string m_text;
    StatusMessageType m_type;
    bool m_givesWay;
};
