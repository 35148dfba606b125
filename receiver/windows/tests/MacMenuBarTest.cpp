// The menu bar's enable and check rules, with the menus opened (aboutToShow) and their actions
// triggered as a user would.
#include "receiver/windows/MacMenuBar.h"
#include "receiver/windows/NullMenuBar.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"
#include "receiver/windows/contract/testing/NullDisplayViewWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace Receiver;

class FakeWindow : public Testing::NullDisplayViewWindow {
public:
    // Records the value the menu bar passes to the window itself, apart from the activateScaling
    // signal.
    void slotEnableScaling(bool enable) override { scaling.push_back(enable); }
    WindowMode getWindowMode() override { return mode; }
    bool isSetupModeActive() const override { return setupMode; }
    int getScaleMode() const override { return scaleMode; }
    bool isCodecLossless() const override { return lossless; }

    WindowMode mode = WindowMode::bordered;
    bool setupMode = false;
    int scaleMode = 0;
    bool lossless = false;
    std::vector<bool> scaling;
};

class MenuBarTest : public ::testing::Test {
protected:
    // Both callbacks read the fixture's active and flags at the moment they are called, so a test
    // can change them on a living bar. The bar must not outlive the fixture, which its lambdas
    // point to.
    std::unique_ptr<MacMenuBar> make()
    {
        auto bar = std::make_unique<MacMenuBar>(
            nullptr, [this] { return active; },
            [this](const char* name) {
                const auto it = flags.find(name);
                // A name that is not in the map reads as false, so a setting not listed in flags
                // counts as off.
                return it != flags.end() && it->second;
            });
        IMenuBar* face = bar.get();
        QObject::connect(face, &IMenuBar::enableSetupModeClicked,
                         [this](bool on) { heard.push_back(std::string("setup ") + (on ? "on" : "off")); });
        QObject::connect(face, &IMenuBar::sendCtrlAltDelClicked, [this] { heard.push_back("ctrl-alt-del"); });
        QObject::connect(face, &IMenuBar::disconnectClicked, [this] { heard.push_back("disconnect"); });
        QObject::connect(face, &IMenuBar::activateScaling,
                         [this](bool on) { heard.push_back(std::string("scaling ") + (on ? "on" : "off")); });
        // The mode is logged as its number, so choosing full screen appears as "mode 3".
        QObject::connect(face, &IMenuBar::changeWindowMode,
                         [this](WindowMode mode) { heard.push_back("mode " + std::to_string(int(mode))); });
        QObject::connect(face, &IMenuBar::openPerformanceSettings, [this] { heard.push_back("quality"); });
        QObject::connect(face, &IMenuBar::helpClicked, [this] { heard.push_back("help"); });
        QObject::connect(face, &IMenuBar::aboutClicked, [this] { heard.push_back("about"); });
        QObject::connect(face, &IMenuBar::preferencesClicked, [this] { heard.push_back("preferences"); });
        QObject::connect(face, &IMenuBar::feedbackClicked, [this] { heard.push_back("feedback"); });
        return bar;
    }
    // Emitting aboutToShow runs the bar's update of that menu without putting a popup on the
    // screen.
    static void open(QMenu* menu) { emit menu->aboutToShow(); }

    FakeWindow window;
    IDisplayViewWindow* active = nullptr;
    std::map<std::string, bool> flags{{"IsScalingEnabled.IsMutable", true},
                                      {"ImageCodec.IsMutable", true},
                                      {"WindowMode.IsMutable", true},
                                      {"EnableSurvey", true}};
    std::vector<std::string> heard;
};

TEST_F(MenuBarTest, MenusAndTextsInOrder)
{
    auto bar = make();
    QStringList titles;
    for (QAction* action : bar->hostWidget()->actions()) {
        titles << action->text();
    }
    EXPECT_EQ(titles,
              QStringList({"&Connection", QString::fromUtf8("&View\u200c"), "&Image Quality", "&Help", "&Feedback"}));
    // The title ends in U+200C, which has no visible width: 5 bytes for "&View" and 3 in UTF-8 for
    // this character make 8. If an editor dropped it, this check would fail.
    EXPECT_EQ(QByteArray(MacMenuBar::VIEW_MENU).size(), 8);
    QStringList items;
    for (QAction* action : bar->connectionMenu()->actions()) {
        items << (action->isSeparator() ? "-" : action->text());
    }
    EXPECT_EQ(items, QStringList({"&Enable Setup Mode", "&Send Ctrl-Alt-Del", "-", "&Disconnect"}));
    // With the flag off a new bar has no feedback menu at all, so feedbackMenu() can return null
    // and its result needs a check before use.
    flags["EnableSurvey"] = false;
    EXPECT_EQ(make()->feedbackMenu(), nullptr);
}

TEST_F(MenuBarTest, WithoutAnActiveDisplayWindowTheSessionMenusOpenWithTheirItemsDisabledAndSilent)
{
    auto bar = make();
    open(bar->connectionMenu());
    open(bar->viewMenu());
    open(bar->imageQualityMenu());
    for (QMenu* menu : {bar->connectionMenu(), bar->viewMenu(), bar->imageQualityMenu()}) {
        // A disabled title would never open again, so the menu could not follow a window that
        // comes to the front later.
        EXPECT_TRUE(menu->menuAction()->isEnabled()) << menu->title().toStdString();
        for (QAction* action : menu->actions()) {
            EXPECT_TRUE(action->isSeparator() || !action->isEnabled()) << action->text().toStdString();
        }
    }
    // The same bar is opened again, so it is the opening, not the construction, that has to enable
    // the items.
    active = &window;
    open(bar->connectionMenu());
    open(bar->viewMenu());
    open(bar->imageQualityMenu());
    for (QAction* action : {bar->setupModeAction(), bar->disconnectAction(), bar->scalingAction(),
                            bar->fullscreenAction(), bar->changeImageQualityAction()}) {
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
    // No menu is opened after this, so the items stay enabled from the last opening and trigger()
    // does reach their handlers. The silence therefore comes from the handlers asking for the
    // active window again.
    active = nullptr;
    // Triggered anyway (a shortcut of the system, a stale menu): the window-bound ones say nothing.
    bar->setupModeAction()->trigger();
    bar->scalingAction()->trigger();
    bar->changeImageQualityAction()->trigger();
    EXPECT_TRUE(heard.empty());
    // From here on the actions do not depend on a display window and are announced even when none
    // is active. The help menu's items fire in their order: help, about, preferences.
    bar->sendCtrlAltDelAction()->trigger();
    bar->disconnectAction()->trigger();
    for (QAction* action : bar->helpMenu()->actions()) {
        action->trigger();
    }
    bar->feedbackMenu()->actions().front()->trigger();
    EXPECT_EQ(heard,
              (std::vector<std::string>{"ctrl-alt-del", "disconnect", "help", "about", "preferences", "feedback"}));
}

TEST_F(MenuBarTest, WithAnActiveDisplayWindowTheMenusFollowIt)
{
    active = &window;
    // Setup mode being on turns the item's text into the opposite action, so triggering it
    // announces "setup off". A scaleMode of 2 shows as a checked scaling item.
    window.setupMode = true;
    window.scaleMode = 2;
    window.mode = WindowMode::maximized;
    auto bar = make();
    open(bar->connectionMenu());
    EXPECT_TRUE(bar->disconnectAction()->isEnabled());
    EXPECT_EQ(bar->setupModeAction()->text(), "&Disable Setup Mode");
    bar->setupModeAction()->trigger();
    open(bar->viewMenu());
    EXPECT_TRUE(bar->scalingAction()->isEnabled());
    EXPECT_TRUE(bar->scalingAction()->isChecked());
    // A maximised window is shown as windowed.
    EXPECT_TRUE(bar->windowedAction()->isChecked());
    EXPECT_FALSE(bar->borderlessAction()->isChecked());
    EXPECT_TRUE(heard.size() == 1 && heard[0] == "setup off") << heard.size();
    // trigger() flips a checkable action before its signal goes out, so checked becomes false.
    // That false reaches the window's slot and also goes out as "scaling off".
    bar->scalingAction()->trigger(); // unchecks
    EXPECT_EQ(window.scaling, std::vector<bool>{false});
    // Choosing the checked mode again keeps it and says nothing; another mode is announced once.
    bar->windowedAction()->trigger();
    EXPECT_TRUE(bar->windowedAction()->isChecked());
    bar->fullscreenAction()->trigger();
    EXPECT_TRUE(bar->fullscreenAction()->isChecked());
    EXPECT_FALSE(bar->windowedAction()->isChecked());
    open(bar->imageQualityMenu());
    EXPECT_TRUE(bar->changeImageQualityAction()->isEnabled());
    bar->changeImageQualityAction()->trigger();
    EXPECT_EQ(heard, (std::vector<std::string>{"setup off", "scaling off", "mode 3", "quality"}));

    // A lossless session and locked settings.
    window.lossless = true;
    // The flags change on a living bar and the items follow at the next opening, so the checks
    // below come after open().
    flags["WindowMode.IsMutable"] = false;
    flags["IsScalingEnabled.IsMutable"] = false;
    window.mode = WindowMode::borderless;
    open(bar->imageQualityMenu());
    // Lossless alone disables the item: ImageCodec.IsMutable is still true.
    EXPECT_FALSE(bar->changeImageQualityAction()->isEnabled());
    open(bar->viewMenu());
    EXPECT_FALSE(bar->scalingAction()->isEnabled());
    EXPECT_FALSE(bar->windowedAction()->isEnabled());
    // Locking the mode stops the user from changing it but not the menu from showing it: the check
    // mark has moved to borderless.
    EXPECT_TRUE(bar->borderlessAction()->isChecked());
    heard.clear();
    // Qt ignores trigger() on a disabled action, so nothing is announced.
    bar->changeImageQualityAction()->trigger();
    bar->scalingAction()->trigger();
    EXPECT_TRUE(heard.empty());
}

TEST(NullMenuBar, EmitsNothing)
{
    NullMenuBar bar;
    int emitted = 0;
    QObject::connect(&bar, &IMenuBar::changeWindowMode, [&emitted](WindowMode) { ++emitted; });
    // Telling the null bar a mode must not come back as changeWindowMode, which a listener would
    // take for a choice made in the menu.
    bar.updateWindowModeMenuState(WindowMode::fullscreen);
    EXPECT_EQ(emitted, 0);
}

} // namespace
