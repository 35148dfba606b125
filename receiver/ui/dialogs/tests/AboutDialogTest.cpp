/*
 * Checks the about dialog's texts, logo and window flags, the two text windows it opens, its
 * framed picture, and the bubble that follows a slider. The dialog tests build an
 * AboutDialogManager directly and compare its form with what ReceiverProgramInfo returns, so the
 * expected product texts come from there. Where the logo matters, provideLogo runs before the
 * dialog is built. The picture is taken in a suite of its own, which skips itself unless it runs
 * on the window manager's display.
 */
#include "receiver/shell/ReceiverProgramInfo.h"
#include "receiver/ui/dialogs/AboutDialogManager.h"
#include "receiver/ui/dialogs/QualityValueBubble.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/kit/testing/WindowManagerDisplay.h"
#include "utilities/HelpViewer/TextViewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTextBrowser>
#include <gtest/gtest.h>

using Receiver::AboutDialogManager;

namespace {

// The program information reads its logo from the resource folder beside the executable; the
// test puts the kit's product logo there, in the build tree.
void provideLogo()
{
    // The icon path used below needs those bundles, so this comes first; the window itself is not
    // used.
    delete new TavixMainWindow; // registers the bundles
    const QString folder = QCoreApplication::applicationDirPath() + "/../Resources";
    QDir().mkpath(folder);
    const QString file = folder + "/vorda-logo-transparent.png";
    // A file from an earlier run is kept. Without an aspect mode scaled() gives exactly 300 by
    // 300, twice the 150 pixels the dialog may show, so an unscaled logo would be noticed.
    if (!QFile::exists(file))
        QImage(":/icons/vorda-logo").scaled(300, 300).save(file, "PNG");
}

} // namespace

TEST(AboutDialog, ShowsTheProgramInformation)
{
    provideLogo();
    Receiver::ReceiverProgramInfo* info = Receiver::ReceiverProgramInfo::Instance();
    AboutDialogManager dialog(nullptr, QString(), false, Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dialog.objectName(), QString("AboutDialog"));
    EXPECT_FALSE(dialog.isModal());
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dialog.form().appName->text(), info->getProductName());
    EXPECT_EQ(dialog.form().description->text(),
              info->getReceiverVersion() + "\nBuild Date: " + info->getDateCode() + "\n\n" + info->getCopyright());
    EXPECT_FALSE(info->getReceiverVersion().isEmpty());
    const QPixmap logo = dialog.form().appIcon->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(logo.isNull());
    EXPECT_LE(logo.width(), 150);
    EXPECT_LE(logo.height(), 150);
    EXPECT_FALSE(dialog.form().licensePB->autoDefault());
}

TEST(AboutDialog, TheTextWindowsAreMadeOnceReloadedAndClosedWithTheDialog)
{
    AboutDialogManager dialog(nullptr, "About", false, Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dialog.objectName(), QString("About"));
    dialog.show();
    // The window is made by the first press of the button, not with the dialog.
    EXPECT_EQ(dialog.licenseWindow(), nullptr);
    dialog.form().licensePB->click();
    Utilities::TextViewer* license = dialog.licenseWindow();
    ASSERT_NE(license, nullptr);
    EXPECT_TRUE(license->isVisible());
    EXPECT_EQ(license->size(), QSize(520, 500));
    EXPECT_TRUE(license->windowFlags() & Qt::WindowStaysOnTopHint);
    // No licence file beside the test program: the text says so.
    EXPECT_EQ(license->browser()->toPlainText(), Receiver::ReceiverProgramInfo::Instance()->getLicense());
    EXPECT_TRUE(license->browser()->toPlainText().startsWith("Could not find file: "));
    // A marker text: the second press has to keep the window and replace what it shows.
    license->browser()->setPlainText("changed");
    dialog.form().licensePB->click();
    EXPECT_EQ(dialog.licenseWindow(), license) << "the same window";
    EXPECT_NE(license->browser()->toPlainText(), QString("changed")) << "its text reloaded";

    dialog.form().privacyPB->click();
    ASSERT_NE(dialog.privacyWindow(), nullptr);
    EXPECT_TRUE(dialog.privacyWindow()->isVisible());
    // Hiding is enough to take both text windows off the screen; the dialog still exists, so its
    // pointers can be asked afterwards.
    dialog.hide();
    EXPECT_FALSE(license->isVisible());
    EXPECT_FALSE(dialog.privacyWindow()->isVisible());
}

// The screenshot runs on a private Xvfb under a window manager, with the dialog's decorations.
TEST(AboutDialogScreens, UnderAWindowManager)
{
    KitTesting::expectSuitePassesUnderWindowManager("AboutDialogScreenshots");
}

TEST(AboutDialogScreenshots, TheDialogWithItsDecorations)
{
    if (!KitTesting::insideWindowManagerDisplay()) {
        GTEST_SKIP() << "runs on the window manager's display that AboutDialogScreens starts";
    }
    provideLogo();
    AboutDialogManager dialog(nullptr, QString(), false, Qt::WindowStaysOnTopHint);
    dialog.show();
    const QImage shot = KitTesting::grabFramed(&dialog);
    ASSERT_FALSE(shot.isNull()) << "the window manager framed the dialog";
    // QWidget::height() leaves out the frame, so the decorations must make the picture higher than
    // the dialog.
    EXPECT_GT(shot.height(), dialog.height());
    EXPECT_FALSE(KitTesting::saveArtefact(shot, "about-dialog.png").isEmpty());
}

TEST(QualityValueBubble, FollowsTheDraggedSliderAndHidesOnRelease)
{
    QWidget options;
    options.resize(600, 400);
    QScrollArea page(&options);
    page.setGeometry(0, 0, 600, 400);
    auto* content = new QWidget;
    content->resize(580, 1200);
    page.setWidget(content);
    // The slider lives on the stack although it has a parent. Locals are destroyed in reverse
    // order, so it leaves content before page deletes content; declared before page, it would be
    // deleted twice.
    QSlider slider(Qt::Horizontal, content);
    slider.setRange(0, 100);
    slider.setGeometry(50, 700, 300, 20);
    Receiver::QualityValueBubble bubble(&options);
    options.show();
    EXPECT_FALSE(bubble.isVisible());
    EXPECT_EQ(bubble.size(), QSize(55, 44));
    page.verticalScrollBar()->setValue(500);
    struct Case {
        int value;
        int pointerX;
    };
    for (const Case& c : {Case{0, 50}, Case{100, 350}, Case{42, 180}}) {
        bubble.follow(c.value, c.pointerX, &slider, &page);
        EXPECT_TRUE(bubble.isVisible());
        EXPECT_EQ(bubble.shownText(), QString::number(c.value));
        // The bubble is centred on the pointer and sits 40 pixels above the slider's scrolled
        // position. With pointer 180, x is 180 - 27 = 153, as 55 / 2 rounds down; with the page
        // scrolled by 500, y is 700 - 500 - 40 = 160.
        EXPECT_EQ(bubble.pos(), QPoint(c.pointerX - 55 / 2, 700 - page.verticalScrollBar()->value() - 40));
    }
    bubble.release(&slider);
    EXPECT_FALSE(bubble.isVisible());
}
