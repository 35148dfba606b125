#pragma once

#include "Messages.h"

#include "utilities/CustomEvent.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

namespace Receiver {

// One message for the error handler: an error-table id, or a media-graph message id with a free
// text. The parent widget is watched: one destroyed before the event is handled reads as null.
// A message may carry what is to run once it is over: when its box has been answered, or when the
// event goes without being shown (the UI event loop ended first). It runs once, on the thread that
// frees the event, and must not throw.
class ErrorEvent : public Utilities::CustomEvent<ErrorEvent> {
public:
    ErrorEvent(unsigned errorId, QWidget* parent);
    ErrorEvent(Messages::Id::Value messageId, QString text, QWidget* parent, std::function<void()> closed = {});
    ~ErrorEvent() override;
    ErrorEvent(const ErrorEvent&) = delete;
    ErrorEvent& operator=(const ErrorEvent&) = delete;

    unsigned getErrorId() const { return static_cast<unsigned>(m_errorId); }
    QWidget* getParent() const { return m_parent.data(); }
    int getMessageId() const { return m_messageId; }
    const QString& getText() const { return m_text; }
    bool isErrorId() const { return m_isErrorId; }
    // Hands over what is to run once the message is over, for a box that outlives the event; the
    // event then runs nothing when it is freed.
    std::function<void()> takeClosed() { return std::exchange(m_closed, {}); }

private:
    int m_messageId;
    QString m_text;
    int m_errorId;
    QPointer<QWidget> m_parent;
    bool m_isErrorId;
    std::function<void()> m_closed;
};

} // namespace Receiver
