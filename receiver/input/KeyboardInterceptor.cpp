#include "KeyboardInterceptor.h"

#include "KeyboardHook.h"
#include "KeyboardHookFactory.h"
#include "receiver/view/DisplayView.h"

#include <QCoreApplication>

namespace Receiver {

KeyboardInterceptor::KeyboardInterceptor(DisplayView& view)
    : m_view(view), m_keyboardHook(KeyboardHookFactory::createKeyboardHook())
{
    m_keyboardHook->hook();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

KeyboardInterceptor::~KeyboardInterceptor()
{
    delete m_keyboardHook;
}

bool KeyboardInterceptor::nativeEventFilter(const QByteArray&, void* message, long* result)
{
    const bool handled = m_view.processNativeEvent(message);
    if (handled && result != nullptr) {
        *result = 0;
    }
    return handled;
}

} // namespace Receiver
