/*
 * Pins down the string-based Qt interface between the toolbar, the menu bar and the display
 * window. One test compares the meta-objects' class names, bases and method lists with literal
 * text; the next sends modes and scaling through connections made by name, both direct and queued,
 * into a window that records what its slots receive. The last checks the mode names that the
 * settings parser accepts. A renamed slot or a respelled parameter type would still compile, yet a
 * connection by name would fail at run time, which is what these cases catch.
 */
#include "receiver/windows/IMenuBar.h"
#include "receiver/windows/IToolbar.h"
#include "receiver/windows/NullToolbar.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"
#include "receiver/windows/contract/testing/NullDisplayViewWindow.h"

#include "utilities/CxxConvert.h"

#include <QCoreApplication>
#include <QMetaMethod>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Receiver;

// Keeps each slot's arguments in order of arrival, so a test can tell both what was delivered and
// when.
class RecordingWindow : public Testing::NullDisplayViewWindow {
public:
    void slotEnableScaling(bool enable) override { scaling.push_back(enable); }
    void slotChangeWindowMode(WindowMode mode) override { modes.push_back(mode); }

    std::vector<bool> scaling;
    std::vector<WindowMode> modes;
};

class SilentMenuBar : public IMenuBar {
public:
    void updateWindowModeMenuState(WindowMode) override {}
};

class SilentToolbar : public NullToolbar {};

// The class's own methods as "kind signature", in meta-object order.
std::vector<std::string> ownMethods(const QMetaObject& meta)
{
    std::vector<std::string> methods;
    // Starting at methodOffset() leaves out what QWidget, QFrame or QObject contribute, so the
    // lists hold only what the class itself declares.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // Whatever is not a signal is labelled a slot.
        const char* kind = method.methodType() == QMetaMethod::Signal ? "signal " : "slot ";
        methods.push_back(kind + method.methodSignature().toStdString());
    }
    return methods;
}

// Connections by name depend on exactly these names, types and this order.
TEST(WindowSignalInterfaces, MetaObjectFaces)
{
    // The class name carries its namespace, while the signatures below spell WindowMode without
    // one.
    EXPECT_STREQ(IDisplayViewWindow::staticMetaObject.className(), "Receiver::IDisplayViewWindow");
    EXPECT_STREQ(IToolbar::staticMetaObject.className(), "Receiver::IToolbar");
    EXPECT_STREQ(IMenuBar::staticMetaObject.className(), "Receiver::IMenuBar");
    // Compares addresses: each class has a single static meta-object, so this proves the direct
    // base and not just some ancestor.
    EXPECT_EQ(IDisplayViewWindow::staticMetaObject.superClass(), &QWidget::staticMetaObject);
    EXPECT_EQ(IToolbar::staticMetaObject.superClass(), &QFrame::staticMetaObject);
    EXPECT_EQ(IMenuBar::staticMetaObject.superClass(), &QObject::staticMetaObject);

    EXPECT_EQ(ownMethods(IDisplayViewWindow::staticMetaObject),
              (std::vector<std::string>{"slot slotDisconnected()", "slot slotQuasiMode(bool)",
                                        "slot slotSetBandwidth(QString)", "slot slotSetNumUpdates(QString)",
                                        "slot slotEnableScaling(bool)", "slot slotChangeWindowMode(WindowMode)"}));
    // Signals come first because moc numbers them ahead of the slots, wherever the header declares
    // them.
    EXPECT_EQ(ownMethods(IToolbar::staticMetaObject),
              (std::vector<std::string>{"signal openCommandMode(bool)", "signal signalEnableSetupMode(bool)",
                                        "signal signalEnableScaling(bool)", "signal signalChangeWindowMode(WindowMode)",
                                        "signal signalShowSettings()", "signal signalToolbarSizeChanged()",
                                        "slot slotEnableWindowModeButtons()", "slot slotEnableScalingButtons()",
                                        "slot closeDisplayViewWindow()", "slot enableVirtualKeyboard(bool)"}));
    EXPECT_EQ(ownMethods(IMenuBar::staticMetaObject),
              (std::vector<std::string>{"signal helpClicked()", "signal feedbackClicked()", "signal aboutClicked()",
                                        "signal preferencesClicked()", "signal disconnectClicked()",
                                        "signal sendCtrlAltDelClicked()", "signal imageQualityChanged(int)",
                                        "signal enableSetupModeClicked(bool)", "signal openPerformanceSettings()",
                                        "signal activateScaling(bool)", "signal changeWindowMode(WindowMode)"}));

    // If the slot were missing, indexOfSlot would give -1 and the method would be invalid with no
    // parameter names, so the comparison below would fail.
    const QMetaMethod slot = IDisplayViewWindow::staticMetaObject.method(
        IDisplayViewWindow::staticMetaObject.indexOfSlot("slotEnableScaling(bool)"));
    EXPECT_EQ(slot.parameterNames(), QList<QByteArray>{"enable"});
}

// The menu bar's mode reaches a window through a connection by name, also when it is queued (which
// needs the type registered with Qt).
TEST(WindowSignalInterfaces, WindowModeTravelsByNameDirectAndQueued)
{
    // Comes before the connections: a queued one has to copy its argument into an event, and Qt
    // does that through the registered type.
    registerWindowModeMetaType();
    SilentMenuBar menuBar;
    SilentToolbar toolbar;
    RecordingWindow window;
    // The texts as callers write them, spaces included ("2" marks a signal and "1" a slot, as
    // SIGNAL and SLOT would).
    ASSERT_TRUE(
        QObject::connect(&menuBar, "2changeWindowMode( WindowMode )", &window, "1slotChangeWindowMode( WindowMode )"));
    // Queued although both objects live on this thread, so the slot runs only when posted events
    // are delivered.
    ASSERT_TRUE(QObject::connect(&toolbar, SIGNAL(signalChangeWindowMode(WindowMode)), &window,
                                 SLOT(slotChangeWindowMode(WindowMode)), Qt::QueuedConnection));
    // Direct, as both ends share a thread and no type is given: the slot runs inside the emit.
    ASSERT_TRUE(QObject::connect(&menuBar, SIGNAL(activateScaling(bool)), &window, SLOT(slotEnableScaling(bool))));

    emit menuBar.changeWindowMode(fullscreen);
    emit menuBar.activateScaling(true);
    emit toolbar.signalChangeWindowMode(borderless);
    // Both modes have been emitted by now, but only the menu bar's has arrived; the toolbar's is
    // still a posted event.
    EXPECT_EQ(window.modes, (std::vector<WindowMode>{fullscreen}));
    // Delivers the queued call here, with no event loop running.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.modes, (std::vector<WindowMode>{fullscreen, borderless}));
    EXPECT_EQ(window.scaling, (std::vector<bool>{true}));
}

TEST(WindowSignalInterfaces, WindowModeNamesForTheSetting)
{
    auto& parser = Cxx::getParser<WindowMode>();
    // The names are listed in a fixed order, with "unknown" fifth, in line with its value of 4
    // checked below.
    EXPECT_EQ(parser.toOptionList(), "bordered;borderless;maximized;fullscreen;unknown");
    EXPECT_EQ(parser.fromString("fullscreen"), fullscreen);
    // Pins the number itself, which inserting a mode ahead of it would shift.
    EXPECT_EQ(static_cast<int>(unknown), 4);
    // The setting's default names no mode.
    EXPECT_ANY_THROW(parser.fromString("windowed"));
}

} // namespace
