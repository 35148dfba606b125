#pragma once

#include "receiver/session/ReceiverSession.h"

#include <QObject>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace Receiver {

// The link between a session and the events it has posted: the receivers of pending events reach
// the session only through it, and the session cuts it when it goes, so an event delivered late
// finds no session and is dropped.
struct ReceiverSession::EventLink {
    std::mutex mutex;
    ReceiverSession* session = nullptr;
};

// What the poster of one event waits on.
struct ReceiverSession::Delivery {
    std::mutex mutex;
    std::condition_variable condition;
    bool handled = false;
};

// The UI-thread receiver of one posted session event: dispatches it to the session, then marks
// the delivery handled. Lives on the UI thread; the poster asks for its deletion (deleteLater)
// when it stops waiting, and a request that a nested event loop of the dispatch meets is held
// until the dispatch has returned. The dispatch holds no lock: a handler may run a nested loop in
// which the session's next event, or its end, comes; the session goes only once every handler of
// it on the stack has returned (Utilities::HandlerScope).
class ReceiverSession::ConnectObject : public QObject {
public:
    ConnectObject(std::shared_ptr<EventLink> link, std::shared_ptr<Delivery> delivery);
    void customEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void dispatch(ReceiverSession& session, QEvent* event);

    const std::shared_ptr<EventLink> m_link;
    const std::shared_ptr<Delivery> m_delivery;
    // UI thread only.
    bool m_dispatching = false;
    bool m_deleteAfterDispatch = false;
};

} // namespace Receiver
