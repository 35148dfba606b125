#include "receiver/extensionhost/ReceiverSettingsWindowWrapper.h"
#include "receiver/extensionhost/SettingsWindow.h"
#include "receiver/extensionhost/testing/WorkerThread.h"
#include "receiver/ui/controlpanel/testing/ControlFormDouble.h"

#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using ExtensionHostTesting::onWorker;

// The road of an extension's settings page: the settings service over the wrapper over the
// control panel.
TEST(ReceiverSettingsWindowWrapperTest, AnExtensionsPageComesAndGoesThroughTheControlPanel)
{
    ControlFormDouble panel;
    SettingsWindow window(std::make_shared<ReceiverSettingsWindowWrapper>(&panel));
    EXPECT_EQ(window.widget(), panel.optionsWidget());
    EXPECT_FALSE(window.isAdminSettings());
    EXPECT_EQ(window.getDiagnostics(), nullptr);
    auto page = onWorker([&] { return window.createPage("Video").get(); });
    ASSERT_NE(panel.menuButton("Video"), nullptr);
    EXPECT_TRUE(panel.optionsWidget()->isAncestorOf(page->widget()));
    QPointer<QWidget> widget = page->widget();
    onWorker([&] { page.reset(); });
    EXPECT_EQ(panel.menuButton("Video"), nullptr);
    EXPECT_TRUE(widget.isNull());
}

TEST(ReceiverSettingsWindowWrapperTest, AfterTheControlPanelWentPagesAreIgnoredAndFreedWithTheirPage)
{
    auto panel = std::make_unique<ControlFormDouble>();
    auto wrapper = std::make_shared<ReceiverSettingsWindowWrapper>(panel.get());
    SettingsWindow window(wrapper);
    panel.reset();
    EXPECT_EQ(wrapper->widget(), nullptr);
    auto page = window.createPage("Late").get();
    QPointer<QWidget> widget = page->widget();
    ASSERT_FALSE(widget.isNull());
    page.reset();
    EXPECT_TRUE(widget.isNull());
}
