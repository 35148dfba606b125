#include "receiver/ui/controlpanel/ControlForm.h"

#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

QStackedWidget* pagesOf(ControlForm& form)
{
    return form.optionsWidget()->findChild<QStackedWidget*>();
}

} // namespace

TEST(ControlFormTest, AnExtensionsPageGetsAMenuButtonThatShowsIt)
{
    ControlForm form;
    auto* video = new QWidget;
    auto* audio = new QWidget;
    form.addPage("Video", video);
    form.addPage("Audio", audio);
    ASSERT_NE(form.menuButton("Audio"), nullptr);
    form.menuButton("Audio")->click();
    EXPECT_EQ(pagesOf(form)->currentWidget(), audio);
    form.menuButton("Video")->click();
    EXPECT_EQ(pagesOf(form)->currentWidget(), video);
    EXPECT_TRUE(form.optionsWidget()->isAncestorOf(video));
}

TEST(ControlFormTest, RemovingAPageTakesItsButtonAndDeletesItsWidget)
{
    ControlForm form;
    QPointer<QWidget> video = new QWidget;
    form.addPage("Video", video);
    form.removePage("Video", video);
    EXPECT_EQ(form.menuButton("Video"), nullptr);
    EXPECT_TRUE(video.isNull());
}

// Two extensions may use one caption; the first one's end must not take the second one's page.
TEST(ControlFormTest, PagesOfOneCaptionLeaveEachOnItsOwn)
{
    ControlForm form;
    QPointer<QWidget> first = new QWidget;
    QPointer<QWidget> second = new QWidget;
    form.addPage("Video", first);
    form.addPage("Video", second);
    form.removePage("Video", first);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(second.isNull());
    ASSERT_NE(form.menuButton("Video"), nullptr);
    form.menuButton("Video")->click();
    EXPECT_EQ(pagesOf(form)->currentWidget(), second);
}

TEST(ControlFormTest, APageWhoseWidgetWentFirstIsRemovedByCaption)
{
    ControlForm form;
    auto* video = new QWidget;
    form.addPage("Video", video);
    delete video;
    form.removePage("Video", nullptr);
    EXPECT_EQ(form.menuButton("Video"), nullptr);
    form.removePage("Never", nullptr);
}
