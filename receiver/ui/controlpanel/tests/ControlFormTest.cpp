// The options and launcher window: its states, the side buttons' pages, pages added and removed at
// run time, and the detached settings dialog.
#include "receiver/ui/controlpanel/ControlForm.h"
#include "receiver/ui/controlpanel/IDebugPanelPages.h"
#include "receiver/ui/controlpanel/Ui_AboutWindow.h"
#include "receiver/ui/controlpanel/Ui_OptionsWidget.h"
#include "receiver/ui/controlpanel/testing/ControlFormDouble.h"

#include "receiver/shell/DebugControlPanel.h"
#include "receiver/ui/kit/TavixMainWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lets the state machine take its transitions (queued) and the size animation run out.
bool settle(const std::function<bool()>& done, int timeoutMs = 5000)
{
    // Events run before the first look at the predicate, so a click queued by the caller is
    // processed even when the condition already holds. The wait ends at the first true answer, not
    // when the window falls quiet, so a predicate has to name everything the next lines rely on.
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (done()) {
            return true;
        }
        QTest::qWait(5);
    } while (clock.elapsed() < timeoutMs);
    // The last wait can itself deliver the event that was missing, so the condition gets one more
    // look after the time is up.
    return done();
}

// The kit's main window deletes itself when closed; the tests own it until then.
struct Host {
    Host() : window(new TavixMainWindow) {}
    // If the window has already deleted itself the QPointer is null, and deleting null does
    // nothing.
    ~Host() { delete window.data(); }
    QPointer<TavixMainWindow> window;
};

// Member order matters here: m_host comes before m_form, so the form is built with a live window
// and destroyed before that window is.
class ControlFormTest : public ::testing::Test {
protected:
    ControlFormTest() : m_form(std::make_unique<ControlFormDouble>(m_host.window.data())) {}

    ControlFormDouble& form() { return *m_form; }
    Ui_OptionsWidget& options() { return *m_form->optionsForm(); }
    // (A click of the checkable home button in Home unchecks it; the state sets it only on entry.)
    bool inHome() { return form().stackedWidget->currentIndex() == 0 && !form().breadcrumbLabel->isVisibleTo(&form()); }
    // The exact size is part of the condition, so waiting for it also waits for the size animation
    // to finish. inHome and inInfo do not look at the size.
    bool inSettings()
    {
        return form().stackedWidget->currentIndex() == 2 && form().optionsPB->isChecked() &&
               m_host.window->size() == ControlForm::SETTINGS_SIZE;
    }
    bool inInfo() { return form().stackedWidget->currentIndex() == 1 && form().aboutPB->isChecked(); }

    Host m_host;
    std::unique_ptr<ControlFormDouble> m_form;
};

TEST_F(ControlFormTest, AFreshWindowIsHomeAtTheLauncherSize)
{
    ASSERT_TRUE(settle([this] { return inHome(); }));
    EXPECT_TRUE(form().homePB->isChecked());
    // Equal minimum and maximum sizes pin the window, so in Home the user cannot resize it.
    EXPECT_EQ(m_host.window->minimumSize(), ControlForm::LAUNCHER_SIZE);
    EXPECT_EQ(m_host.window->maximumSize(), ControlForm::LAUNCHER_SIZE);
    EXPECT_EQ(form().size(), ControlForm::LAUNCHER_SIZE);
    // The state predicates above compare bare stack indexes; these two lines tie 1 to the info
    // page and 2 to the settings.
    EXPECT_EQ(form().stackedWidget->widget(1), form().aboutWidget());
    EXPECT_EQ(form().stackedWidget->widget(2), form().optionsWidget());
    EXPECT_NE(qobject_cast<ControlForm*>(&form()), nullptr);
    // With several base classes, the Ui part can lie at another address than the form itself.
    // Hence the comparison with a static_cast, which applies the same offset that qt_metacast has
    // to.
    EXPECT_EQ(form().qt_metacast("Ui::ControlFormWidget"), static_cast<Ui::ControlFormWidget*>(&form()));
    // isHidden reports an explicit hide. Checking for not visible would prove nothing, since that
    // holds for any child of a window not yet shown.
    EXPECT_TRUE(form().tutorialContainer->isHidden());
    EXPECT_EQ(form().preloader->movie(), form().preloaderMovie());
    EXPECT_TRUE(form().connectionToolTip->toolTip().contains("Same Network Requirement:"));
    EXPECT_TRUE(form().remoteComputerToolTip->toolTip().contains("Hostname:"));
}

TEST_F(ControlFormTest, TheHeaderButtonsMoveBetweenTheThreeStates)
{
    ASSERT_TRUE(settle([this] { return inHome(); }));
    form().optionsPB->click();
    ASSERT_TRUE(settle([this] { return inSettings(); }));
    // Visibility is asked relative to the form, so the answer does not depend on the window being
    // on screen.
    EXPECT_TRUE(form().breadcrumbLabel->isVisibleTo(&form()));
    EXPECT_EQ(form().breadcrumbLabel->text(), QString("Settings"));
    EXPECT_EQ(m_host.window->minimumSize(), ControlForm::LAUNCHER_SIZE) << "resizable down to the launcher";
    // 16777215 is Qt's QWIDGETSIZE_MAX, the value of a widget without a maximum; the launcher's
    // limit has to be lifted for Settings.
    EXPECT_EQ(m_host.window->maximumHeight(), 16777215);
    EXPECT_EQ(options().menu->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    form().aboutPB->click();
    ASSERT_TRUE(settle([this] { return inInfo(); }));
    EXPECT_EQ(form().breadcrumbLabel->text(), QString("Info"));
    // A second click on the same header button leads back Home. inHome can hold while the window
    // is still large, so the wait also asks for the launcher's maximum size.
    form().aboutPB->click();
    ASSERT_TRUE(settle([this] { return inHome() && m_host.window->maximumSize() == ControlForm::LAUNCHER_SIZE; }));

    emit form().resetToHome();
    QCoreApplication::processEvents();
    EXPECT_TRUE(inHome()) << "resetToHome in Home changes nothing";
    form().optionsPB->click();
    ASSERT_TRUE(settle([this] { return inSettings(); }));
    emit form().resetToHome();
    ASSERT_TRUE(settle([this] { return inHome(); }));
    form().aboutPB->click();
    ASSERT_TRUE(settle([this] { return inInfo(); }));
    form().homePB->click();
    ASSERT_TRUE(settle([this] { return inHome(); }));
}

TEST_F(ControlFormTest, SideButtonsShowThePageTheirNameEndsIn)
{
    // Each row ties a button to its caption and stack index. Connection, page 0, comes last, so
    // its click has to switch away from page 6 and cannot pass merely because page 0 was showing.
    struct Case {
        QPushButton* button;
        const char* caption;
        int page;
    };
    const std::vector<Case> cases = {
        {options().settingsButton1, "Performance", 1}, {options().settingsButton7, "Gestures", 7},
        {options().settingsButton2, "Audio", 2},       {options().settingsButton3, "Network", 3},
        {options().settingsButton4, "Hotkeys", 4},     {options().settingsButton5, "Logging", 5},
        {options().settingsButton6, "Statistics", 6},  {options().settingsButton0, "Connection", 0},
    };
    for (const Case& c : cases) {
        c.button->click();
        EXPECT_EQ(c.button->text(), QString(c.caption));
        EXPECT_EQ(options().settingsStack->currentIndex(), c.page) << c.caption;
        EXPECT_EQ(options().settingsStack->currentWidget()->objectName(), QString("settingsPage%1").arg(c.page));
        // Counting over all the side buttons catches an earlier one that stayed checked after the
        // switch.
        int checked = 0;
        for (QPushButton* other :
             form().optionsWidget()->findChildren<QPushButton*>(QRegularExpression("^settingsButton"))) {
            checked += other->isChecked() ? 1 : 0;
        }
        EXPECT_EQ(checked, 1);
    }
    // The direct calls must land where the buttons do: from page 0, left by the last row, to 4 and
    // then to 1.
    form().setHotkeysSettings();
    EXPECT_EQ(options().settingsStack->currentIndex(), 4);
    form().setPerformanceSettings();
    EXPECT_EQ(options().settingsStack->currentIndex(), 1);

    Ui_AboutWindow& about = *form().aboutForm();
    about.aboutButton2->click();
    EXPECT_EQ(about.aboutPages->currentIndex(), 2);
    EXPECT_FALSE(about.aboutButton0->isChecked());
    about.aboutButton1->click();
    EXPECT_EQ(about.aboutPages->currentIndex(), 1);
}

// Pages added at run time, removed in several orders: each remaining button shows its own page and
// its number is its page's index.
TEST_F(ControlFormTest, AddedPagesKeepButtonsThatMatchTheirPagesWhateverTheRemovalOrder)
{
    // The numbers in removalOrder index the captions list: {1, 0, 2} removes Extras, then Video,
    // then Debug.
    struct Case {
        const char* name;
        std::vector<int> removalOrder;
    };
    const std::vector<Case> cases = {
        {"last in, first out", {2, 1, 0}},
        {"first in, first out", {0, 1, 2}},
        {"middle first", {1, 0, 2}},
        {"middle, then last", {1, 2, 0}},
    };
    // All rounds share one form, so each has to leave the eight built-in pages, 0 to 7, as it
    // found them; otherwise Video would not get number 8 in the next round.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QString> captions = {"Video", "Extras", "Debug"};
        std::vector<QPointer<QWidget>> pages;
        for (const QString& caption : captions) {
            auto* page = new QWidget;
            page->setObjectName(caption + "Page");
            form().addPage(caption, page);
            pages.push_back(page);
        }
        EXPECT_EQ(form().menuButton("Video")->objectName(), QString("settingsButton8"));
        EXPECT_EQ(form().menuButton("Extras")->objectName(), QString("settingsButton9"));
        // Just above the spacer at the bottom of the side menu.
        QVBoxLayout* menu = options().verticalLayout_6;
        EXPECT_EQ(menu->itemAt(menu->count() - 2)->widget(), form().menuButton("Debug"));
        // Adding a page must not select it.
        EXPECT_FALSE(form().menuButton("Video")->isChecked());
        EXPECT_EQ(form().menuButton("Video")->minimumHeight(), 50);

        std::vector<bool> gone(captions.size(), false);
        for (int removed : c.removalOrder) {
            form().removePage(captions[removed], pages[removed]);
            gone[removed] = true;
            // No events run between the call and this check, so removePage has to delete the page
            // at once; a deferred delete would leave the pointer set.
            EXPECT_TRUE(pages[removed].isNull());
            EXPECT_EQ(form().menuButton(captions[removed]), nullptr);
            // Worked through for {1, 0, 2}: Video, Extras and Debug start as 8, 9 and 10. Without
            // Extras, Debug becomes 9; without Video as well, it becomes 8. The clicks also change
            // the current page, so in some orders the next removal hits the page on show, in
            // others one that lies before it.
            for (std::size_t i = 0; i < captions.size(); ++i) {
                if (gone[i]) {
                    continue;
                }
                QPushButton* button = form().menuButton(captions[i]);
                ASSERT_NE(button, nullptr);
                button->click();
                EXPECT_EQ(options().settingsStack->currentWidget(), pages[i].data()) << captions[i].toStdString();
                EXPECT_EQ(button->objectName(),
                          QString("settingsButton%1").arg(options().settingsStack->indexOf(pages[i])));
            }
        }
        EXPECT_EQ(options().settingsStack->count(), 8);
        // A page added after the removals is numbered by its index again.
        auto* late = new QWidget;
        form().addPage("Late", late);
        EXPECT_EQ(form().menuButton("Late")->objectName(), QString("settingsButton8"));
        // With a null page the caption alone picks the entry.
        form().removePage("Late", nullptr);
    }
}

TEST_F(ControlFormTest, RemovingWhatWasNeverAddedChangesNothing)
{
    auto* page = new QWidget;
    form().addPage("Video", page);
    QWidget stranger;
    // Audio is a built-in caption, not an added one, so removal by caption must leave it alone:
    // the count stays at 8 built-in pages plus Video.
    form().removePage("Audio", nullptr);
    // A known caption with the wrong widget must not match either. The stranger lives on the
    // stack, so deleting it in removePage would be an error.
    form().removePage("Video", &stranger);
    EXPECT_NE(form().menuButton("Video"), nullptr);
    EXPECT_EQ(options().settingsStack->count(), 9);
    form().addPage("Broken", nullptr);
    EXPECT_EQ(form().menuButton("Broken"), nullptr);

    // A caption added twice: the later page has the entry, the earlier still leaves by its widget.
    QPointer<QWidget> first = page;
    QPointer<QWidget> second = new QWidget;
    form().addPage("Video", second);
    form().removePage("Video", first);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(second.isNull());
    // The two pages stood at 8 and 9; with the first gone, the second moves down and its button is
    // renumbered.
    EXPECT_EQ(form().menuButton("Video")->objectName(), QString("settingsButton8"));
    form().removePage("Video", second);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(options().settingsStack->count(), 8);
}

TEST_F(ControlFormTest, DetachedSettingsComeBackOnTheOptionsButtonOrWhenTheDialogCloses)
{
    QWidget displayWindow;
    ASSERT_TRUE(settle([this] { return inHome(); })) << "the machine has started";
    form().optionsPB->click();
    ASSERT_TRUE(settle([this] { return inSettings(); }));
    form().showDetachedSettings(&displayWindow);
    ASSERT_TRUE(settle([this] { return inHome(); }));
    // A QPointer, because the test later watches the dialog's deletion through it.
    QPointer<QDialog> dialog = form().detachedDialog();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog->parentWidget(), &displayWindow);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->size(), ControlForm::SETTINGS_SIZE);
    EXPECT_EQ(dialog->minimumSize(), ControlForm::LAUNCHER_SIZE);
    // The pages are moved, not copied: while detached they belong to the dialog and are missing
    // from the launcher's stack.
    EXPECT_EQ(form().optionsWidget()->parentWidget(), dialog.data());
    form().showDetachedSettings(&displayWindow);
    EXPECT_EQ(form().detachedDialog(), dialog.data()) << "a second call only raises the pages";
    form().setHotkeysSettings();
    EXPECT_EQ(options().settingsStack->currentIndex(), 4);

    // The options button brings the pages back and opens them in the launcher.
    form().optionsPB->click();
    ASSERT_TRUE(settle([this] { return inSettings(); }))
        << form().stackedWidget->currentIndex() << " " << form().optionsPB->isChecked() << " "
        << m_host.window->size().width() << "x" << m_host.window->size().height();
    // Going back to index 2 matters, because the Settings state is recognised by that index.
    EXPECT_EQ(form().stackedWidget->indexOf(form().optionsWidget()), 2);
    // Deletion of the dialog may wait for the event loop, so it is awaited here, unlike that of a
    // removed page.
    EXPECT_TRUE(settle([&] { return dialog.isNull(); }));
    form().optionsPB->click();
    ASSERT_TRUE(settle([this] { return inHome(); }));

    // Closing the dialog brings them back without leaving Home.
    form().showDetachedSettings(nullptr);
    dialog = form().detachedDialog();
    ASSERT_FALSE(dialog.isNull());
    dialog->close();
    EXPECT_TRUE(settle([&] { return dialog.isNull(); }));
    EXPECT_EQ(form().stackedWidget->indexOf(form().optionsWidget()), 2);
    EXPECT_TRUE(inHome());
    form().optionsPB->click();
    EXPECT_TRUE(settle([this] { return inSettings(); })) << "the options button works as before";
}

TEST_F(ControlFormTest, ShowAndCloseAreAnnounced)
{
    QSignalSpy shown(&form(), &ControlForm::onShow);
    int closed = 0;
    // Connected without a context object, the lambda runs inside the emission. The event is
    // therefore looked at while it still exists, and the count is final when close() returns.
    QObject::connect(&form(), &ControlForm::windowClosed, [&](QCloseEvent* event) {
        EXPECT_NE(event, nullptr);
        ++closed;
    });
    form().show();
    EXPECT_EQ(shown.count(), 1);
    form().close();
    EXPECT_EQ(closed, 1);
    form().setFooterMessage("Connecting");
    EXPECT_EQ(form().footerMessage->text(), QString("Connecting"));
}

// A debug panel with pages of its own: it hands the window a page when told how, and takes it back
// when the window goes.
class PagesPanel : public IDebugControlPanel, public IDebugPanelPages {
public:
    void setUp(const std::string&, StatisticsProvider) override {}
    void view(const std::string&, const std::string&, const std::string&) override {}
    void shutDown() override {}
    void setPageAdder(PageAdder add) override { adder = std::move(add); }
    void setPageReleaser(PageReleaser release) override
    {
        // The release function is used on the spot and not kept. A page that has already been
        // deleted reads as null and is not handed over.
        if (page) {
            release(page.data());
        }
    }

    PageAdder adder;
    QPointer<QWidget> page;
};

TEST(ControlFormDebugPanel, ItsPagesAreCheckedOnTheWayInAndSurviveTheWindow)
{
    auto panel = std::make_shared<PagesPanel>();
    // The panel must be in place before the form is built, since the adder is expected right after
    // construction.
    Receiver::g_controlPanel = panel;
    {
        ControlFormDouble form;
        ASSERT_TRUE(static_cast<bool>(panel->adder));
        QObject notAWidget;
        panel->adder("Timers", &notAWidget);
        EXPECT_EQ(form.menuButton("Timers"), nullptr) << "a page that is no widget is refused";
        panel->page = new QWidget;
        // The two escaped bytes are one UTF-8 letter; a caption read in another encoding would not
        // be found by the lookup below.
        panel->adder("Statistik \xc3\xbc", panel->page.data());
        ASSERT_NE(form.menuButton(QString::fromUtf8("Statistik \xc3\xbc")), nullptr);
        EXPECT_EQ(form.optionsForm()->settingsStack->indexOf(panel->page), 8);
    }
    ASSERT_FALSE(panel->page.isNull()) << "released before the window went";
    // Without a parent the page belongs to nobody in the window, so the test has to delete it
    // itself.
    EXPECT_EQ(panel->page->parent(), nullptr);
    // The panel still holds the adder after the window is gone, and calling it then must do no
    // harm. The new widget is a child of the old page, so the delete below frees it if nobody took
    // it.
    panel->adder("Late", new QWidget(panel->page));
    delete panel->page.data();
    // The pointer is global and would otherwise carry this panel over into later tests.
    Receiver::g_controlPanel.reset();
}

} // namespace
