#pragma once

#include <QAbstractNativeEventFilter>

class KeyboardHook;

namespace Receiver {

class DisplayView;

// Gives the focused display view the application's native events before Qt acts on them, so that
// keys reach the session's keyboard controller first; the events the view's router used are
// dropped. The view makes one on focus-in and deletes it on focus-out, so one view at most filters.
// While a modal widget other than the view's window is up, every event is left to Qt.
// Installs itself on construction and leaves on destruction. UI thread.
class KeyboardInterceptor : public QAbstractNativeEventFilter {
public:
    explicit KeyboardInterceptor(DisplayView& view);
    ~KeyboardInterceptor() override;
    KeyboardInterceptor(const KeyboardInterceptor&) = delete;
    KeyboardInterceptor& operator=(const KeyboardInterceptor&) = delete;

    // The event type is not examined: the view's translator knows its native events.
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    DisplayView& m_view;
    KeyboardHook* m_keyboardHook;
};

} // namespace Receiver
