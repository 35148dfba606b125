#include "receiver/extensionhost/ToolbarExtensionIntf.h"
#include "receiver/extensionhost/testing/ToolbarFixture.h"

#include "utilities/Log/testing/LogCapture.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class ToolbarExtensionIntfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        toolbar = ExtensionHostTesting::makeToolbar();
        domain = std::make_unique<ToolbarExtensionIntf>(toolbar.get());
        toolbar->show();
    }

    struct Group {
        QWidget* widget;
        QWidget* extension;
    };
    Group add(const QString& name, int width = 120)
    {
        auto* widget = new QWidget;
        widget->setObjectName(name);
        widget->setFixedWidth(width);
        auto* extension = new QWidget;
        domain->addGroup(name, widget, extension);
        QCoreApplication::processEvents();
        return {widget, extension};
    }
    QLabel* separator(const QString& name) { return toolbar->findChild<QLabel*>("separator" + name); }

    std::vector<QString> row()
    {
        auto* layout = toolbar->findChild<QHBoxLayout*>("horizontalLayout");
        std::vector<QString> names;
        for (int i = 0; i < layout->count(); ++i) {
            if (QWidget* widget = layout->itemAt(i)->widget()) {
                names.push_back(widget->objectName());
            }
        }
        return names;
    }

    std::unique_ptr<QWidget> toolbar;
    std::unique_ptr<ToolbarExtensionIntf> domain;
};

} // namespace

TEST_F(ToolbarExtensionIntfTest, GroupsGoJustBeforeTheMarkerEachBehindItsSeparator)
{
    add("one");
    add("two");
    EXPECT_EQ(row(), (std::vector<QString>{"", "separatorone", "one", "separatortwo", "two",
                                           "separatorMinimizeAndClose", ""}));
}

TEST_F(ToolbarExtensionIntfTest, WithoutTheMarkerGroupsAreAppendedToTheRow)
{
    toolbar = ExtensionHostTesting::makeToolbar(false);
    domain = std::make_unique<ToolbarExtensionIntf>(toolbar.get());
    add("one");
    EXPECT_EQ(row(), (std::vector<QString>{"", "", "separatorone", "one"}))
        << "the separator stays in front of its group";
}

TEST_F(ToolbarExtensionIntfTest, ANewGroupIsHiddenWhileItsSeparatorShowsAndFollowsIt)
{
    Group group = add("one");
    QLabel* line = separator("one");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->size(), QSize(1, 20));
    EXPECT_FALSE(group.widget->isVisible());
    EXPECT_FALSE(group.extension->isVisible());
    EXPECT_TRUE(line->isVisible());
    group.widget->show();
    group.widget->hide();
    EXPECT_FALSE(line->isVisible());
    Utilities::Testing::LogCapture log;
    group.widget->show();
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(log.anyLineHolds("Toolbar ad was shown: one"));
}

TEST_F(ToolbarExtensionIntfTest, HidingAGroupTakesItsAreaAndNarrowsTheToolbar)
{
    Group group = add("one", 120);
    group.widget->show();
    group.extension->show();
    QCoreApplication::processEvents();
    toolbar->resize(900, toolbar->height());
    group.widget->hide();
    EXPECT_EQ(toolbar->width(), 779);
    EXPECT_FALSE(group.extension->isVisible());
}

TEST_F(ToolbarExtensionIntfTest, ShowingOneAreaHidesTheOther)
{
    Group a = add("A");
    Group b = add("B");
    a.extension->show();
    Utilities::Testing::LogCapture log;
    b.extension->show();
    EXPECT_FALSE(a.extension->isVisible());
    EXPECT_TRUE(b.extension->isVisible());
    EXPECT_TRUE(log.anyLineHolds("Toolbar ext was shown: B"));
    EXPECT_TRUE(log.anyLineHolds("Toolbar ext was hidden: A"));
}

TEST_F(ToolbarExtensionIntfTest, AreasFollowTheToolbarsWidth)
{
    Group a = add("A");
    Group b = add("B");
    b.extension->resize(b.extension->width(), 70);
    toolbar->resize(800, toolbar->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(a.extension->width(), 798);
    EXPECT_EQ(b.extension->width(), 798);
    EXPECT_EQ(b.extension->height(), 70);
}

TEST_F(ToolbarExtensionIntfTest, RemovingAGroupDropsItsSeparatorAndItsWatch)
{
    Group group = add("one");
    domain->removeGroup("one", group.widget, group.extension);
    QCoreApplication::processEvents();
    EXPECT_EQ(separator("one"), nullptr);
    Utilities::Testing::LogCapture log;
    group.widget->show();
    group.widget->hide();
    EXPECT_FALSE(log.anyLineHolds("Toolbar ad was"));
    delete group.widget;
    delete group.extension;
}

TEST_F(ToolbarExtensionIntfTest, RemovingAnUnknownNameStillForgetsTheWidgets)
{
    Group group = add("one");
    domain->removeGroup("never", group.widget, group.extension);
    Utilities::Testing::LogCapture log;
    group.widget->show();
    EXPECT_FALSE(log.anyLineHolds("Toolbar ad was"));
    EXPECT_NE(separator("one"), nullptr);
}

TEST_F(ToolbarExtensionIntfTest, ADestroyedToolbarIsSkipped)
{
    Group group = add("one");
    (void)group;
    toolbar.reset();
    EXPECT_EQ(domain->widget(), nullptr);
    domain->removeGroup("one", nullptr, nullptr);
    EXPECT_FALSE(domain->supportsQML());
}
