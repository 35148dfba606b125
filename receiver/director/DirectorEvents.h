#pragma once

#include "utilities/CustomEvent.h"

#include <QString>

// The events a session's signal posts to the UI director, from whichever thread emitted it; the
// director's customEvent carries out the reaction on the UI thread. Qt owns each event once posted.
namespace Receiver {

// A session's id and the host name of its sender.
template <typename T> class SessionHostEvent : public Utilities::CustomEvent<T> {
public:
    SessionHostEvent(int id, QString host) : sessionId(id), hostname(std::move(host)) {}
    const int sessionId;
    const QString hostname;
};

class DisconnectBySenderEvent : public SessionHostEvent<DisconnectBySenderEvent> {
    using SessionHostEvent::SessionHostEvent;
};
class DisconnectingEvent : public SessionHostEvent<DisconnectingEvent> {
    using SessionHostEvent::SessionHostEvent;
};
class DisconnectedEvent : public SessionHostEvent<DisconnectedEvent> {
    using SessionHostEvent::SessionHostEvent;
};
class ConnectionErrorEvent : public SessionHostEvent<ConnectionErrorEvent> {
    using SessionHostEvent::SessionHostEvent;
};
class ReconnectErrorEvent : public SessionHostEvent<ReconnectErrorEvent> {
    using SessionHostEvent::SessionHostEvent;
};

// The sender's reconnect cookie instead of a host name.
class ReconnectEvent : public SessionHostEvent<ReconnectEvent> {
public:
    ReconnectEvent(int id, QString cookieText) : SessionHostEvent(id, std::move(cookieText)) {}
    const QString& cookie() const { return hostname; }
};

template <typename T> class SessionIdEvent : public Utilities::CustomEvent<T> {
public:
    explicit SessionIdEvent(int id) : sessionId(id) {}
    const int sessionId;
};

class CodecChangedEvent : public SessionIdEvent<CodecChangedEvent> {
    using SessionIdEvent::SessionIdEvent;
};
class ExperienceModeNotSupportedEvent : public SessionIdEvent<ExperienceModeNotSupportedEvent> {
    using SessionIdEvent::SessionIdEvent;
};

} // namespace Receiver

class ShowControlPanelEvent : public Utilities::CustomEvent<ShowControlPanelEvent> {};
class HideControlPanelEvent : public Utilities::CustomEvent<HideControlPanelEvent> {};
