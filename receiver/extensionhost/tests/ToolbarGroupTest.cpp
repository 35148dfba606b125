#include "receiver/extensionhost/ToolbarExtensionIntf.h"
#include "receiver/extensionhost/ToolbarUserInterface.h"
#include "receiver/extensionhost/testing/ToolbarFixture.h"
#include "receiver/extensionhost/testing/WorkerThread.h"

#include "utilities/Exception.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using ExtensionHostTesting::onWorker;

namespace {

class ToolbarGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        toolbar = ExtensionHostTesting::makeToolbar();
        domain = std::make_shared<ToolbarExtensionIntf>(toolbar.get());
        service = std::make_unique<ToolbarUserInterface>(domain);
        toolbar->show();
    }

    std::shared_ptr<IToolbarGroup> group(const std::string& name)
    {
        return onWorker([&] { return service->createGroup(name).get(); });
    }

    std::unique_ptr<QWidget> toolbar;
    std::shared_ptr<ToolbarExtensionIntf> domain;
    std::unique_ptr<ToolbarUserInterface> service;
};

} // namespace

TEST_F(ToolbarGroupTest, AGroupMadeFromAWorkerSitsOnTheToolbarUnderItsName)
{
    auto made = group("stats");
    QWidget* widget = toolbar->findChild<QWidget*>("stats");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(made->widget(), widget);
    EXPECT_NE(toolbar->findChild<QLabel*>("separatorstats"), nullptr);
    EXPECT_EQ(service->widget(), toolbar.get());
}

TEST_F(ToolbarGroupTest, ButtonsComeInCallOrderAndCallBackOnTheUiThread)
{
    auto made = group("g");
    int clicks = 0;
    bool onUiThread = false;
    onWorker([&] {
        made->addButton("first",
                        [&] {
                            ++clicks;
                            onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                        })
            .get();
        made->addButton("second", nullptr).get();
        made->addLabel("note").get();
    });
    auto buttons = made->widget()->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    auto* layout = made->widget()->layout();
    ASSERT_EQ(layout->count(), 3);
    EXPECT_EQ(static_cast<QPushButton*>(layout->itemAt(0)->widget())->text(), "first");
    EXPECT_EQ(static_cast<QPushButton*>(layout->itemAt(1)->widget())->text(), "second");
    EXPECT_EQ(static_cast<QLabel*>(layout->itemAt(2)->widget())->text(), "note");
    static_cast<QPushButton*>(layout->itemAt(0)->widget())->click();
    static_cast<QPushButton*>(layout->itemAt(1)->widget())->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(onUiThread);
}

TEST_F(ToolbarGroupTest, VisibilityOperationsActOnTheGroupAndItsArea)
{
    auto made = group("g");
    QWidget* widget = made->widget();
    EXPECT_FALSE(widget->isVisible());
    made->toggleVisibility().get();
    EXPECT_TRUE(widget->isVisible());
    made->toggleVisibility().get();
    EXPECT_FALSE(widget->isVisible());
    made->show().get();
    EXPECT_TRUE(widget->isVisible());
    auto page = made->makeExtension().get();
    ASSERT_NE(page, nullptr);
    made->setExtensionVisibility(true).get();
    EXPECT_TRUE(page->widget()->isVisible());
    made->toggleExtensionVisibility().get();
    EXPECT_FALSE(page->widget()->isVisible());
    made->hide().get();
    EXPECT_FALSE(widget->isVisible());
    EXPECT_EQ(made->makeExtensionQML("qrc:/a.qml").get(), nullptr);
}

TEST_F(ToolbarGroupTest, DroppingTheLastReferenceOnAWorkerRemovesAndDeletesTheWidgets)
{
    auto made = group("g");
    QPointer<QWidget> widget = made->widget();
    auto page = made->makeExtension().get();
    QPointer<QWidget> area = page->widget();
    onWorker([&] { made.reset(); });
    EXPECT_TRUE(widget.isNull());
    EXPECT_TRUE(area.isNull());
    EXPECT_EQ(toolbar->findChild<QLabel*>("separatorg"), nullptr);
    EXPECT_EQ(page->widget(), nullptr);
    QWidget* seen = toolbar.get();
    page->runOnUiThread([&seen](QWidget* w) { seen = w; }).get();
    EXPECT_EQ(seen, nullptr);
}

TEST_F(ToolbarGroupTest, OperationsAfterTheWidgetsWentDoNothing)
{
    auto made = group("g");
    delete made->widget();
    made->show().get();
    made->addButton("x", [] {}).get();
    made->toggleVisibility().get();
    EXPECT_EQ(made->widget(), nullptr);
    made.reset();
}

TEST_F(ToolbarGroupTest, TheServiceRefusesANullDomain)
{
    try {
        ToolbarUserInterface nothing(nullptr);
        FAIL() << "a toolbar service without a domain was made";
    } catch (const Utilities::Exception& error) {
        EXPECT_STREQ(error.what(), "ToolbarUserInterface::ToolbarUserInterface - Invalid domain");
    }
}
