#include "KeyboardInterceptor.h"

#include "KeyboardHook.h"
#include "KeyboardHookFactory.h"
#include "ViewNativeEvents.h"
#include "utilities/ThreadChecker.h"

#include <QApplication>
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
    TELVANE_ASSERT_UI_THREAD();
    // The filter sees the events of every window of the program: while a box of the program waits
    // for an answer, the keys are the box's, whichever view still holds the focus.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != viewWindow(m_view)) {
        return false;
    }
    const bool handled = viewProcessNativeEvent(m_view, message);
    if (handled && result != nullptr) {
        *result = 0;
    }
    return handled;
}

} // namespace Receiver
