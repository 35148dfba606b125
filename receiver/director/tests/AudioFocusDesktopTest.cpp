// Audio that follows the focus, on an X display of its own: the person turns from the program to
// another program's window and back, and the sender's capture device hears the receiver switch the
// focused session's audio off and on. The director learns of it only from what the window system
// tells Qt.
#include "ChannelFixture.h"

#include "platform/AudioQueue/testing/AlsaFileDevice.h"
#include "receiver/view/DisplayView.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

using namespace DirectorTesting;

// A window of another program: a connection of its own to the display, mapped and able to take
// the keyboard focus.
class OtherProgramWindow {
public:
    OtherProgramWindow() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display == nullptr) {
            return;
        }
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 120, 80, 0, 0, 0);
        XSelectInput(m_display, m_window, StructureNotifyMask);
        XMapWindow(m_display, m_window);
        // The focus may only be set on a viewable window.
        XEvent event;
        do {
            XWindowEvent(m_display, m_window, StructureNotifyMask, &event);
        } while (event.type != MapNotify);
    }
    ~OtherProgramWindow()
    {
        if (m_display != nullptr) {
            XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
    }
    OtherProgramWindow(const OtherProgramWindow&) = delete;
    OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;

    bool valid() const { return m_display != nullptr; }
    // The person clicks into this window.
    void takeFocus() { giveFocusTo(m_window); }
    // The person clicks into another window, which takes the focus: with no window manager on the
    // display, that window's program asks the server itself.
    void giveFocusTo(unsigned long window)
    {
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display* m_display;
    Window m_window = 0;
};

bool applicationActive()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

TEST_F(ChannelFixture, LeavingTheProgramMutesTheFocusedSessionAndComingBackBringsItsAudioBack)
{
    for (const auto& setting : kAllOn) {
        set(setting.first, setting.second);
    }
    set("Audio.IsFollowsFocusEnabled", "1");
    // The session's playback opens ALSA's default device: its file plugin here.
    Platform::Testing::AlsaFileDevice::instance();
    OtherProgramWindow other;
    ASSERT_TRUE(other.valid()) << "no X display";
    Receiver::ReceiverSession& session = connectedSession(true);
    const auto* audio = peerOf<SenderSimulator::AudioPeer>(*m_simulator);
    ASSERT_NE(audio, nullptr);
    // The connect switches the session's audio on. The display window's coming up may move the
    // window system's focus before the case has looked, and with it switch the audio off again:
    // that the sender heard it on is what counts here; the person's turns below set the rest.
    ASSERT_TRUE(serveUntil([&] {
        const std::vector<bool> switches = audio->switches();
        return std::find(switches.begin(), switches.end(), true) != switches.end();
    })) << "the connect never switched the session's audio on: "
        << ::testing::PrintToString(audio->switches());
    const auto views = m_director->listActiveDisplayViews();
    ASSERT_EQ(views.size(), 1u);
    Receiver::DisplayView* view = views.front();
    QWidget* window = view->window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The person clicks into the display window.
    other.giveFocusTo(window->winId());
    view->setFocus();
    ASSERT_TRUE(serveUntil([&] { return applicationActive() && view->hasFocus(); }));
    // The window coming up and the click turn the audio off and on close together, and the sender
    // runs one-way notices on whichever of its threads is free, so those may land in either order:
    // the case lets them all arrive, then takes each of the person's turns only after the sender has
    // heard the one before.
    std::size_t heard = audio->switches().size();
    while (serveUntil([&] { return audio->switches().size() > heard; }, 500)) {
        heard = audio->switches().size();
    }
    const auto heardAnother = [&] {
        const bool arrived = serveUntil([&] { return audio->switches().size() > heard; });
        heard = audio->switches().size();
        return arrived;
    };

    other.takeFocus();
    ASSERT_TRUE(serveUntil([] { return !applicationActive(); })) << "Qt never heard the focus leave";
    ASSERT_TRUE(heardAnother() && !audio->isOn()) << "the sender still streams to a program the person left";

    other.giveFocusTo(window->winId());
    ASSERT_TRUE(serveUntil(applicationActive)) << "Qt never heard the focus come back";
    EXPECT_TRUE(heardAnother());
    EXPECT_TRUE(audio->waitForOn(true));
    const std::vector<bool> switches = audio->switches();
    ASSERT_GE(switches.size(), 2u);
    EXPECT_EQ(std::vector<bool>(switches.end() - 2, switches.end()), (std::vector<bool>{false, true}));
    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
}

} // namespace
