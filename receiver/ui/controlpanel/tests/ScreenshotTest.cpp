// Pictures of the launcher, every settings page and the about page in the kit's framed window, and
// of the receiver's launcher in its three modes, with the window manager's decorations: the driver case runs the
// ControlPanelScreenshots suite again on a private Xvfb under openbox; the pictures are artefacts of the build tree.
#include "receiver/ui/controlpanel/Ui_OptionsWidget.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/controlpanel/testing/ControlFormDouble.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "receiver/director/contract/testing/RecordingUIDirector.h"
#include "receiver/globals/Globals.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/kit/testing/WindowManagerDisplay.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "receiver/windows/MacMenuBar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

bool settle(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QTest::qWait(10);
    }
    return done();
}

TEST(ControlPanelScreens, UnderAWindowManager)
{
    KitTesting::expectSuitePassesUnderWindowManager("ControlPanelScreenshots");
}

TEST(ControlPanelScreenshots, TheLauncherEverySettingsPageAndTheAboutPage)
{
    if (!KitTesting::insideWindowManagerDisplay()) {
        GTEST_SKIP() << "runs on the window manager's display that ControlPanelScreens starts";
    }
    QPointer<TavixMainWindow> window = new TavixMainWindow;
    window->setTitle(QStringLiteral("Telvane"));
    auto* form = new ControlFormDouble(window.data());
    auto* layout = new QVBoxLayout(window->getCentralWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    window->show();
    ASSERT_TRUE(settle([&] { return form->stackedWidget->currentIndex() == 0; }));

    const auto shoot = [&](const QString& name) {
        const QImage shot = KitTesting::grabFramed(window.data());
        ASSERT_FALSE(shot.isNull()) << "the window manager framed " << name.toStdString();
        EXPECT_GT(shot.height(), window->height()) << "the decorations are in the picture";
        EXPECT_FALSE(KitTesting::saveArtefact(shot, name + QStringLiteral(".png")).isEmpty());
    };
    shoot(QStringLiteral("launcher"));

    form->optionsPB->click();
    ASSERT_TRUE(settle(
        [&] { return form->stackedWidget->currentIndex() == 2 && window->size() == ControlForm::SETTINGS_SIZE; }));
    Ui_OptionsWidget& options = *form->optionsForm();
    for (QPushButton* button :
         {options.settingsButton0, options.settingsButton1, options.settingsButton7, options.settingsButton2,
          options.settingsButton3, options.settingsButton4, options.settingsButton5, options.settingsButton6}) {
        button->click();
        const int page = options.settingsStack->currentIndex();
        shoot(QStringLiteral("settings-%1-%2").arg(page).arg(button->text().toLower()));
    }

    form->aboutPB->click();
    ASSERT_TRUE(settle([&] { return form->stackedWidget->currentIndex() == 1; }));
    shoot(QStringLiteral("about"));
    delete window.data();
}

// The receiver's launcher in its three modes as the program frames it: the application's menu bar
// inside the window above the header band and the rows between their margins.
TEST(ControlPanelScreenshots, TheReceiversLauncherInItsThreeModes)
{
    if (!KitTesting::insideWindowManagerDisplay()) {
        GTEST_SKIP() << "runs on the window manager's display that ControlPanelScreens starts";
    }
    SettingsTestEnvironment::prepare();
    auto table = std::make_shared<Receiver::UserProperties>();
    PropertiesGlobalAccessor::Initialize(table);
    // The program's folder: the header band lies in the resources folder beside it.
    Receiver::Globals::APPLICATION_PATH = TELVANE_PROGRAM_DIR;
    Receiver::Testing::RecordingUIDirector director;
    director.directory = "/home/user/directory.txt";
    const struct {
        const char* name;
        bool directory;
        bool embedded;
    } modes[] = {{"normal", false, false}, {"directory", true, false}, {"embedded", false, true}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        Receiver::Globals::directoryModeReceiver = mode.directory;
        Receiver::Globals::isEmbeddedReceiver = mode.embedded;
        Receiver::MacMenuBar menus(nullptr, {}, [](const char*) { return true; });
        QPointer<TavixMainWindow> window = new TavixMainWindow;
        window->setTitle(QStringLiteral("Telvane"));
        auto* panel = new Receiver::ZqMainUI(&director, window.data());
        window->scrollArea->setWidget(panel);
        window->setMenuBar(menus.hostWidget());
        panel->fixLauncherSize();
        window->show();
        ASSERT_TRUE(settle([&] { return panel->isVisible() && window->size() == window->minimumSize(); }));
        const QImage shot = KitTesting::grabFramed(window.data());
        ASSERT_FALSE(shot.isNull());
        EXPECT_FALSE(KitTesting::saveArtefact(shot, QStringLiteral("launcher-%1.png").arg(mode.name)).isEmpty());
        delete window.data();
    }
    Receiver::Globals::directoryModeReceiver = false;
    Receiver::Globals::isEmbeddedReceiver = false;
    PropertiesGlobalAccessor::ClearInstance();
}

} // namespace
