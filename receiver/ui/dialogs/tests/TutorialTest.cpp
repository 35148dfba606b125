/*
 * Tests the gesture tutorial's slide viewer, the images both tutorials name, and the setting
 * behind the virtual mouse page. The viewer tests press the form's real buttons and then compare
 * the current index, the scroll position, the checked disc and the enabled arrows, which have to
 * change together. The virtual mouse tests run on a fresh property table that the fixture installs
 * and removes, because the setting is read and written through static calls.
 */
#include "Properties/PropertiesGlobalAccessor.h"
#include "receiver/ui/dialogs/TutorialViewer.h"
#include "receiver/ui/dialogs/VirtualMouseTutorial.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QMovie>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using Receiver::Tutorial;
using Receiver::TutorialViewer;

namespace {

// Counted over all discs so that a test can demand exactly one; looking at the current disc alone
// would miss an old one left checked.
int checkedDiscs(const TutorialViewer& viewer)
{
    const auto& discs = viewer.navigationButtons();
    return int(std::count_if(discs.begin(), discs.end(), [](QPushButton* b) { return b->isChecked(); }));
}

int scrollPosition(const TutorialViewer& viewer)
{
    return viewer.form().slideScroller->horizontalScrollBar()->value();
}

// Deletes at once instead of waiting for the event loop. The QPointer becomes null by itself when
// the viewer goes.
void deleteNow(QPointer<TutorialViewer>& viewer)
{
    delete viewer.data();
}

} // namespace

TEST(GestureTutorial, OpensOnTheFirstOfFourSlides)
{
    const auto slides = Tutorial::getGestureTutorialList();
    ASSERT_EQ(slides.size(), 4u);
    EXPECT_EQ(slides.front().imagePath, ":/tutorial/gestures/slide01");
    EXPECT_FALSE(slides.front().isMovie);

    QPointer<TutorialViewer> viewer = Tutorial::showGesturesTutorial();
    ASSERT_FALSE(viewer.isNull());
    EXPECT_EQ(viewer->size(), QSize(710, 586));
    EXPECT_EQ(viewer->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(viewer->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(viewer->currentIndex(), 0);
    EXPECT_FALSE(viewer->form().previousPB->isEnabled());
    EXPECT_TRUE(viewer->form().nextPB->isEnabled());
    ASSERT_EQ(viewer->navigationButtons().size(), 4);
    EXPECT_TRUE(viewer->navigationButtons()[0]->isChecked());
    EXPECT_EQ(checkedDiscs(*viewer), 1);
    EXPECT_TRUE(viewer->form().breadcrumbModel->isHidden());
    EXPECT_EQ(viewer->navigationButtons()[2]->size(), QSize(20, 20));
    // The disc's layout index is one more than its number, so another item comes before the discs.
    EXPECT_EQ(viewer->form().breadcrumbLayout->indexOf(viewer->navigationButtons()[2]), 3);
    EXPECT_EQ(viewer->slides()[0]->imageLabel()->styleSheet(),
              QString("background-image:url(:/tutorial/gestures/slide01);"));
    // The slides lie side by side, each 670 wide, so the fourth starts at 2010. Scrolling to index
    // * 670 therefore shows exactly one slide.
    EXPECT_EQ(viewer->slides()[3]->pos(), QPoint(3 * 670, 0));
    deleteNow(viewer);
}

TEST(GestureTutorial, NavigationTable)
{
    QPointer<TutorialViewer> viewer = Tutorial::showGesturesTutorial();
    ASSERT_FALSE(viewer.isNull());
    struct Step {
        const char* name;
        std::function<void(TutorialViewer&)> action;
        int index;
        bool previousEnabled, nextEnabled;
    };
    auto next = [](TutorialViewer& v) { v.form().nextPB->click(); };
    auto previous = [](TutorialViewer& v) { v.form().previousPB->click(); };
    auto disc = [](int i) { return [i](TutorialViewer& v) { v.navigationButtons()[i]->click(); }; };
    // The steps build on each other: each starts where the one before it ended, so their order
    // matters. Pressing Next on slide 3 or Previous on slide 0 does nothing because click() on a
    // disabled button is ignored. Pressing the disc of the current slide must not uncheck it, as a
    // plain checkable button would.
    const Step steps[] = {
        {"Next", next, 1, true, true},           {"Next", next, 2, true, true},
        {"NextToTheLast", next, 3, true, false}, {"NextAtTheEndChangesNothing", next, 3, true, false},
        {"ThirdDisc", disc(2), 2, true, true},   {"TheCurrentDiscStaysChecked", disc(2), 2, true, true},
        {"FirstDisc", disc(0), 0, false, true},  {"PreviousAtTheStartChangesNothing", previous, 0, false, true},
        {"LastDisc", disc(3), 3, true, false},   {"Previous", previous, 2, true, true},
    };
    for (const Step& step : steps) {
        step.action(*viewer);
        EXPECT_EQ(viewer->currentIndex(), step.index) << step.name;
        EXPECT_EQ(scrollPosition(*viewer), step.index * 670) << step.name;
        EXPECT_EQ(checkedDiscs(*viewer), 1) << step.name;
        EXPECT_TRUE(viewer->navigationButtons()[step.index]->isChecked()) << step.name;
        EXPECT_EQ(viewer->form().previousPB->isEnabled(), step.previousEnabled) << step.name;
        EXPECT_EQ(viewer->form().nextPB->isEnabled(), step.nextEnabled) << step.name;
    }
    deleteNow(viewer);
}

TEST(GestureTutorial, CloseDeletesTheViewerAndANewOneStartsOnSlideOne)
{
    QPointer<TutorialViewer> viewer = Tutorial::showGesturesTutorial();
    viewer->form().nextPB->click();
    viewer->form().closeTourPB->click();
    // The viewer is deleted through a deferred delete event, which is delivered here explicitly
    // because the test runs no event loop that would do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.isNull());
    QPointer<TutorialViewer> again = Tutorial::showGesturesTutorial();
    EXPECT_EQ(again->currentIndex(), 0);
    EXPECT_EQ(scrollPosition(*again), 0);
    deleteNow(again);
}

TEST(GestureTutorial, AMovieSlideStartsEachTimeItBecomesCurrent)
{
    // A one-pixel movie is enough to see it run; Qt reads GIF but does not write it.
    const QString path = QCoreApplication::applicationDirPath() + "/tutorial-movie.gif";
    static const unsigned char gif[] = {'G', 'I',  'F',  '8',  '9', 'a',  1, 0, 1, 0,   0x80, 0, 0,   0, 0,
                                        0,   0xff, 0xff, 0xff, '!', 0xf9, 4, 1, 0, 0,   0,    0, ',', 0, 0,
                                        0,   0,    1,    0,    1,   0,    0, 2, 2, 'D', 1,    0, ';'};
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length comes from the array, since the data contains zero bytes and cannot be measured
    // as a string. The file is closed before the viewer opens it, so that everything is written
    // out.
    file.write(reinterpret_cast<const char*>(gif), sizeof gif);
    file.close();
    auto* viewer = new TutorialViewer(
        {Tutorial::createSlide(":/tutorial/gestures/slide01", false), Tutorial::createSlide(path.toStdString(), true)});
    viewer->showTutorial();
    QMovie* movie = viewer->slides()[1]->movie();
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(viewer->slides()[1]->imageLabel()->movie(), movie);
    // The viewer opens on the still slide, so the movie is loaded but has to wait until Next makes
    // its slide current.
    EXPECT_EQ(movie->state(), QMovie::NotRunning);
    viewer->form().nextPB->click();
    EXPECT_NE(movie->state(), QMovie::NotRunning);
    delete viewer;
}

TEST(TutorialResources, EveryPathNamedInTheDialogsStyleSheetsExists)
{
    auto* viewer = new TutorialViewer(Tutorial::getGestureTutorialList());
    Receiver::VirtualMouseTutorial mouse(nullptr);
    const QString sheets[] = {viewer->form().verticalLayoutWidget->parentWidget()->styleSheet(), mouse.styleSheet()};
    // Captures what stands between the brackets without the blanks around it: "url( :/a/b )" gives
    // ":/a/b".
    static const QRegularExpression url(QStringLiteral("url\\(\\s*([^)]*?)\\s*\\)"));
    int named = 0;
    for (const QString& sheet : sheets) {
        for (auto it = url.globalMatch(sheet); it.hasNext();) {
            const QString path = it.next().captured(1);
            // An empty url() names no image, so it is neither checked nor counted.
            if (path.isEmpty())
                continue;
            ++named;
            EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
            // Existing is not enough: the image must also decode, which a damaged file or a
            // missing format plugin would prevent.
            EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
        }
    }
    // These images are not named in the two style sheets, so the loop above does not reach them.
    for (const auto& slide : Tutorial::getGestureTutorialList())
        EXPECT_FALSE(QImage(QString::fromStdString(slide.imagePath)).isNull()) << slide.imagePath;
    EXPECT_FALSE(QImage(":/background/quality-tooltip").isNull());
    // Guards the loop itself: if a sheet came back empty or the pattern stopped matching, nothing
    // would be checked and the test would still pass. Every occurrence counts, 2 + 1 + 3 + 1 = 7,
    // so adding or removing an image in a sheet means changing this number.
    EXPECT_EQ(named, 7) << "two arrows, the picture, three OK images and the close sprite";
    delete viewer;
}

class VirtualMouseTutorialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        m_table = std::make_shared<Receiver::UserProperties>();
        PropertiesGlobalAccessor::Initialize(m_table);
    }
    // Takes the table out of the global accessor so that no later test sees this one's values; the
    // fixture's own pointer goes afterwards.
    void TearDown() override { PropertiesGlobalAccessor::ClearInstance(); }

    static bool enabled() { return Receiver::UserProperties::get<bool>(Receiver::VirtualMouseTutorial::SETTING); }

    std::shared_ptr<Receiver::UserProperties> m_table;
};

TEST_F(VirtualMouseTutorialTest, TheCheckBoxAndTheButtonsWriteTheSetting)
{
    struct Case {
        const char* name;
        std::vector<const char*> clicks; // "box", "ok", "close"
        bool settingAfter;
        bool boxCheckedAfter;
        int oks, closes;
    };
    // The box means the opposite of the setting: checked stands for false. Close undoes the
    // choice, so "box", "close" first turns the setting off, then ends with it true and the box
    // unchecked. OK leaves the setting as the box put it.
    const Case cases[] = {
        {"CheckedAndOk", {"box", "ok"}, false, true, 1, 0},
        {"CheckedAndClose", {"box", "close"}, true, false, 0, 1},
        {"CheckedUncheckedAndOk", {"box", "box", "ok"}, true, false, 1, 0},
        {"JustOk", {"ok"}, true, false, 1, 0},
    };
    for (const Case& c : cases) {
        // Every case starts from true, as the first one leaves false behind. It is set before the
        // page is built, which has to open with its box unchecked.
        Receiver::UserProperties::set<bool>(Receiver::VirtualMouseTutorial::SETTING, true,
                                            Utilities::IProperty::USER_INTERACTION);
        QWidget window;
        // Owned by the window, which deletes it at the end of each round.
        auto* tutorial = new Receiver::VirtualMouseTutorial(&window);
        window.show();
        // Showing a window also shows its children unless they were hidden explicitly, so this
        // proves that the page hides itself when made.
        EXPECT_TRUE(tutorial->isHidden()) << c.name;
        EXPECT_FALSE(tutorial->form().VirtualMouseTutorialEnabledCB->isChecked()) << c.name;
        tutorial->show();
        // The spies are connected before the first click, so no signal is missed. Both are counted
        // in every case, which also shows that OK never reports a close, nor close an OK.
        QSignalSpy oks(tutorial, &Receiver::VirtualMouseTutorial::signalOkClicked);
        QSignalSpy closes(tutorial, &Receiver::VirtualMouseTutorial::signalCloseClicked);
        for (const char* click : c.clicks) {
            const std::string which = click;
            if (which == "box")
                tutorial->form().VirtualMouseTutorialEnabledCB->click();
            else if (which == "ok")
                tutorial->form().okPB->click();
            else
                tutorial->form().closePB->click();
        }
        EXPECT_EQ(enabled(), c.settingAfter) << c.name;
        EXPECT_EQ(tutorial->form().VirtualMouseTutorialEnabledCB->isChecked(), c.boxCheckedAfter) << c.name;
        EXPECT_EQ(oks.count(), c.oks) << c.name;
        EXPECT_EQ(closes.count(), c.closes) << c.name;
        EXPECT_TRUE(tutorial->isHidden()) << c.name;
    }
}
