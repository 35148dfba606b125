#include "ConnectionUserInterface.h"

#include "OutputView.h"
#include "ToolbarExtensionIntf.h"
#include "ToolbarUserInterface.h"
#include "UiThreadLoop.h"

#include "utilities/Log/LogStream.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace {

template <class T, class... Args> std::shared_ptr<T> makeOnUiThread(Args&&... args)
{
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T* object) { UiThreadLoop::destroy(object); });
}

} // namespace

ConnectionUserInterface::ConnectionUserInterface(QWidget* displayView)
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        moveToThread(application->thread());
    }
    QPointer<QWidget> view(displayView);
    // The services are built by the UI thread and handed back through shared state, since a loop
    // that has ended releases this thread before the work may run; the services then stay empty
    // rather than being made from here.
    struct Made {
        std::shared_ptr<IOutputView> view;
        std::shared_ptr<IUIToolbar> toolbar;
    };
    auto made = std::make_shared<Made>();
    const bool built = UiThreadLoop::runAndWait([view, made] {
        if (!view) {
            return;
        }
        made->view = makeOnUiThread<OutputView>(view.data());
        if (QWidget* toolbarWidget = findToolbar(view.data())) {
            auto domain = makeOnUiThread<ToolbarExtensionIntf>(toolbarWidget);
            made->toolbar = makeOnUiThread<ToolbarUserInterface>(std::move(domain));
        }
    });
    if (!built) {
        LOG_WARN("the event loop has ended; the connection offers no view or toolbar");
        return;
    }
    m_view = std::move(made->view);
    m_toolbar = std::move(made->toolbar);
}

QWidget* ConnectionUserInterface::findToolbar(QWidget* view)
{
    if (view == nullptr) {
        return nullptr;
    }
    return view->window()->findChild<QWidget*>(QStringLiteral("Toolbar"));
}

std::shared_ptr<IUIToolbar> ConnectionUserInterface::toolbar()
{
    return m_toolbar;
}

std::shared_ptr<IOutputView> ConnectionUserInterface::view()
{
    return m_view;
}

std::future<void> ConnectionUserInterface::runOnUIThread(std::function<void()> fn)
{
    return execute<void>(0, std::move(fn));
}
