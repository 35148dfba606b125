#pragma once

// A display window around a real display view over the component fakes: the settings system, a
// director that writes down what the window asks of it, the real window-mode setting handler, and
// the view whose remote size the test chooses. It has no control panel: what the window asks of
// the panel (the disconnect question) is tested with the director's own windows
// (receiver/director/tests/SessionWindowTest.cpp). Main thread only; build it after
// SettingsTestEnvironment::prepare.

#include "receiver/windows/DisplayViewWindow.h"
#include "receiver/windows/DisplayViewWindowFactory.h"
#include "receiver/windows/IDisplayViewWindowDirector.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "receiver/director/contract/testing/RecordingUIDirector.h"
#include "receiver/ui/handlers/ReceiverHandlers.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/view/DisplayView.h"
#include "receiver/view/testing/FakeViewParts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Receiver {
namespace Testing {

class RecordingWindowDirector : public IDisplayViewWindowDirector {
public:
    RecordingWindowDirector() : m_handler(std::make_unique<WindowModeHandler>(m_uiDirector)) {}

    void disconnect(IDisplayViewWindow*) override { calls.push_back("disconnect"); }
    void sendCtrlAltDel(IDisplayViewWindow*) override { calls.push_back("sendCtrlAltDel"); }
    void hideSettingsWindow() override { calls.push_back("hideSettingsWindow"); }
    QObject* getWindowModeHandler() override { return m_handler.get(); }

    std::vector<std::string> calls;

private:
    RecordingUIDirector m_uiDirector;
    std::unique_ptr<WindowModeHandler> m_handler;
};

// A view whose remote display size the test sets (the resolution state would, in the program).
class SizedView : public DisplayView {
public:
    using DisplayView::checkForResolutionUpdateRequest;
    using DisplayView::DisplayView;
    QSize getRemoteSize() override { return remote; }
    QSize remote{800, 600};
};

// Serves the UI thread's events until done holds. The window manager answers in its own time,
// which on a loaded machine can take seconds; the limit only matters when done never comes.
inline bool settle(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QTest::qWait(10);
    }
    return done();
}

// As settle, for a state the window manager may still pass through: done must hold at two looks
// in a row, the UI thread's events served between them.
inline bool settleAtRest(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    bool before = false;
    while (clock.elapsed() < timeoutMs) {
        const bool now = done();
        if (now && before) {
            return true;
        }
        before = now;
        QTest::qWait(10);
    }
    return done();
}

struct DisplayWindowRig {
    // session: the view's session id, which names the per-session settings.
    explicit DisplayWindowRig(std::shared_ptr<UserProperties> settings) : table(std::move(settings))
    {
        PropertiesGlobalAccessor::Initialize(table);
        parts = std::make_unique<FakeViewParts>();
        window.reset(static_cast<DisplayViewWindow*>(DisplayViewWindowFactory::create(director, nullptr)));
        window->setModeChangeSettleTime(std::chrono::milliseconds(0));
        view = new SizedView(parts->session, nullptr, "view", parts->model);
        window->setDisplayViewWidget(view);
    }
    ~DisplayWindowRig()
    {
        window.reset();
        parts.reset();
        PropertiesGlobalAccessor::ClearInstance();
    }
    void set(const std::string& name, const std::string& value)
    {
        table->setProperty(name, value, Utilities::IProperty::COMMANDLINE);
    }
    std::string get(const std::string& name) const { return table->getPropertyValue(name); }
    std::string session(const char* keyTemplate) const { return window->sessionKey(keyTemplate); }
    // The remote display reports its size (first only recorded), then the session connects.
    void connect(QSize remote = QSize(800, 600))
    {
        view->remote = remote;
        window->handleResolutionUpdated(remote.width(), remote.height());
        window->connected(QStringLiteral("host"));
    }

    std::shared_ptr<UserProperties> table;
    RecordingWindowDirector director;
    std::unique_ptr<FakeViewParts> parts;
    std::unique_ptr<DisplayViewWindow> window;
    SizedView* view = nullptr;
};

} // namespace Testing
} // namespace Receiver
