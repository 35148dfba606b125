// The launcher as a person sees it in its framed window: its size in each mode, the rows between
// their margins, the header band in place of the header, and the size it comes back to from the
// other pages.
#include "receiver/ui/controlpanel/ZqMainUI.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "receiver/director/contract/testing/RecordingUIDirector.h"
#include "receiver/globals/Globals.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/testing/ProcessEventsUntil.h"

#include <QColor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using Receiver::ZqMainUI;
using Utilities::Testing::LogCapture;
using Utilities::Testing::processEventsUntil;

namespace {

// The size the base class builds its states with, before any panel sets its own.
const QSize BASE_LAUNCHER_SIZE(689, 250);

class LauncherGeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        PropertiesGlobalAccessor::Initialize(m_table);
        // As at start-up: the panel overwrites the base size after its state machine is built.
        ControlForm::LAUNCHER_SIZE = BASE_LAUNCHER_SIZE;
    }
    void TearDown() override
    {
        delete m_window.data();
        Receiver::Globals::directoryModeReceiver = false;
        Receiver::Globals::isEmbeddedReceiver = false;
        Receiver::Globals::APPLICATION_PATH = m_applicationPath;
        PropertiesGlobalAccessor::ClearInstance();
    }

    // The panel in the kit's framed window, as the director hosts it, shown and settled in Home.
    ZqMainUI& shownPanel(bool directory = false, bool embedded = false)
    {
        delete m_window.data();
        Receiver::Globals::directoryModeReceiver = directory;
        Receiver::Globals::isEmbeddedReceiver = embedded;
        ControlForm::LAUNCHER_SIZE = BASE_LAUNCHER_SIZE;
        m_window = new TavixMainWindow;
        m_panel = new ZqMainUI(&m_director, m_window.data());
        m_window->scrollArea->setWidget(m_panel);
        m_window->show();
        EXPECT_TRUE(processEventsUntil([this] { return inHome(ControlForm::LAUNCHER_SIZE); }));
        return *m_panel;
    }
    // (The breadcrumb is hidden by the Home state itself, so this also waits for the machine to
    // have started.)
    bool inHome(const QSize& size) const
    {
        return m_panel->stackedWidget->currentIndex() == 0 && m_panel->breadcrumbLabel->isHidden() &&
               m_window->size() == size && m_window->minimumSize() == size && m_window->maximumSize() == size &&
               m_panel->size() == size;
    }
    bool inWideState(int page) const
    {
        return m_panel->stackedWidget->currentIndex() == page && !m_panel->breadcrumbLabel->isHidden() &&
               m_window->size() == ControlForm::SETTINGS_SIZE;
    }
    // Where a widget of the launcher page lies in the panel.
    QRect placeOf(const QWidget* widget) const { return QRect(widget->mapTo(m_panel, QPoint(0, 0)), widget->size()); }

    std::shared_ptr<Receiver::UserProperties> m_table = std::make_shared<Receiver::UserProperties>();
    Receiver::Testing::RecordingUIDirector m_director;
    QPointer<TavixMainWindow> m_window;
    QPointer<ZqMainUI> m_panel;
    std::string m_applicationPath = Receiver::Globals::APPLICATION_PATH;
};

// In every mode the panel and its window get the mode's fixed size, and the launcher's rows lie
// inside it, one below the other, at their full heights and between margins of 15 pixels.
TEST_F(LauncherGeometryTest, EachModeHasItsSizeAndTheRowsFitBetweenTheirMargins)
{
    const struct {
        const char* name;
        bool directory;
        bool embedded;
        QSize size;
    } cases[] = {
        {"normal", false, false, QSize(610, 185)},
        {"directory", true, false, QSize(610, 225)},
        {"embedded", false, true, QSize(610, 225)},
        {"directory and embedded", true, true, QSize(610, 225)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZqMainUI& p = shownPanel(c.directory, c.embedded);
        EXPECT_EQ(ControlForm::LAUNCHER_SIZE, c.size);
        ASSERT_TRUE(inHome(c.size)) << m_window->width() << "x" << m_window->height();

        for (QSpacerItem* margin : {p.labelRowLeftSpacer, p.hostRowLeftSpacer, p.hostRowRightSpacer,
                                    p.directoryRowLeftSpacer, p.directoryRowRightSpacer}) {
            EXPECT_EQ(margin->sizeHint(), QSize(15, 1));
            EXPECT_EQ(margin->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
            EXPECT_EQ(margin->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
        }

        // Top to bottom: the header band, the label, the host field, the directory buttons, the
        // status line; each fully inside the panel, none over the one above.
        std::vector<QWidget*> rows = {p.headerLabel(), p.connectTL, p.inputComboBox};
        if (c.directory || c.embedded) {
            rows.push_back(p.directoryWidget);
        }
        rows.push_back(p.statusWidget);
        int above = 0;
        for (QWidget* row : rows) {
            SCOPED_TRACE(row->objectName().toStdString());
            const QRect place = placeOf(row);
            EXPECT_TRUE(row->isVisible());
            EXPECT_TRUE(p.rect().contains(place))
                << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
            EXPECT_GE(place.top(), above);
            EXPECT_GE(row->height(), row->minimumSizeHint().height()) << "squeezed";
            above = place.bottom() + 1;
        }
        EXPECT_EQ(p.statusWidget->height(), 30);
        EXPECT_EQ(p.inputComboBox->height(), 40);
        // The busy animation is drawn whole in its label.
        ASSERT_TRUE(p.preloaderMovie()->jumpToFrame(0));
        EXPECT_TRUE(QRect(QPoint(0, 0), p.preloader->size())
                        .contains(QRect(QPoint(0, 0), p.preloaderMovie()->currentImage().size())));

        // The label and the host field start at the left margin; the field row ends at the right one.
        EXPECT_EQ(placeOf(p.connectTL).left(), 15);
        EXPECT_EQ(placeOf(p.inputComboBox).left(), 15);
        if (c.directory || c.embedded) {
            EXPECT_TRUE(p.connectPB->isHidden());
            EXPECT_EQ(placeOf(p.inputComboBox).right() + 1, 610 - 15);
            // Change... (directory mode only) at the left; Connect All and Disconnect All at the right.
            if (c.directory) {
                EXPECT_EQ(placeOf(p.changePB).left(), 15);
            }
            EXPECT_LT(placeOf(p.connectAllPB).right(), placeOf(p.disconnectPB).left());
            EXPECT_EQ(placeOf(p.disconnectPB).right() + 1, 610 - 15);
            EXPECT_EQ(p.disconnectPB->size(), QSize(130, 40));
        } else {
            EXPECT_EQ(placeOf(p.connectPB).right() + 1, 610 - 15);
            EXPECT_EQ(p.connectPB->size(), QSize(130, 40));
            EXPECT_LT(placeOf(p.inputComboBox).right(), placeOf(p.connectPB).left());
        }
    }
}

// Home keeps the size its state was built with; the window still ends at the panel's size after
// Settings and after Info, and the detached settings may shrink to that size, not the old one.
TEST_F(LauncherGeometryTest, HomeAfterSettingsOrInfoEndsAtThePanelsSize)
{
    ZqMainUI& p = shownPanel();
    const QSize launcher(610, 185);
    ASSERT_TRUE(inHome(launcher));

    p.optionsPB->click();
    ASSERT_TRUE(processEventsUntil([this] { return inWideState(2); }, 3000))
        << m_window->width() << "x" << m_window->height() << " min " << m_window->minimumWidth() << "x"
        << m_window->minimumHeight() << " max " << m_window->maximumWidth() << "x" << m_window->maximumHeight()
        << " page " << p.stackedWidget->currentIndex();
    p.homePB->click();
    EXPECT_TRUE(processEventsUntil([&] { return inHome(launcher); }))
        << m_window->width() << "x" << m_window->height() << ", the state's own size is " << BASE_LAUNCHER_SIZE.width()
        << "x" << BASE_LAUNCHER_SIZE.height();

    p.aboutPB->click();
    ASSERT_TRUE(processEventsUntil([this] { return inWideState(1); }));
    p.aboutPB->click();
    EXPECT_TRUE(processEventsUntil([&] { return inHome(launcher); }));

    p.showDetachedSettings(nullptr);
    QPointer<QDialog> dialog = p.detachedDialog();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog->minimumSize(), launcher);
    EXPECT_EQ(dialog->size(), ControlForm::SETTINGS_SIZE);
    dialog->close();
    EXPECT_TRUE(processEventsUntil([&] { return dialog.isNull(); }));
    EXPECT_TRUE(inHome(launcher));
}

// The header gives way to a band at the top of the launcher that shows the bundle's picture, drawn
// into the old header's size; whatever the file holds, the band keeps that size and the panel is
// built.
TEST_F(LauncherGeometryTest, TheHeaderBandShowsTheBundlesPictureOrStaysEmpty)
{
    const auto png = [](const QSize& size, QColor colour) {
        return [size, colour](const QString& path) {
            QImage image(size, QImage::Format_ARGB32);
            image.fill(colour);
            return image.save(path, "PNG");
        };
    };
    const struct {
        const char* name;
        std::function<bool(const QString&)> write;
        const char* logged;
        // Pixels of the band: the bottom rule's middle and the far right bottom corner.
        QRgb ruleMiddle;
        QRgb farCorner;
    } cases[] = {
        {"the build's picture", [](const QString& path) { return QFile::copy(TELVANE_HEADER_PICTURE, path); }, nullptr,
         qRgb(0xC0, 0xC0, 0xC0), qRgb(0xC0, 0xC0, 0xC0)},
        {"missing", [](const QString&) { return true; }, "not readable", 0, 0},
        {"not a picture",
         [](const QString& path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly) && file.write("\x89PNG but not really") > 0;
         },
         "stays an empty band", 0, 0},
        {"another size, drawn into the band", png(QSize(70, 5), Qt::red), "is 70x5", qRgb(255, 0, 0), qRgb(255, 0, 0)},
        {"implausibly wide", png(QSize(5000, 2), Qt::red), "exceeds 4096", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir bundle;
        ASSERT_TRUE(bundle.isValid());
        ASSERT_TRUE(QDir(bundle.path()).mkpath("MacOS") && QDir(bundle.path()).mkpath("Resources"));
        Receiver::Globals::APPLICATION_PATH = (bundle.path() + "/MacOS").toStdString();
        ASSERT_TRUE(c.write(bundle.path() + "/Resources/" + ZqMainUI::HEADER_PICTURE));

        LogCapture log(Utilities::Log::WARN);
        ZqMainUI panel(&m_director, nullptr);
        EXPECT_TRUE(panel.mainHeader->isHidden());
        QLabel* band = panel.headerLabel();
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(panel.mainLayout->itemAt(0)->widget(), band) << "at the top of the launcher";
        EXPECT_FALSE(band->isHidden());
        EXPECT_EQ(band->height(), 50);
        const QImage shown = band->pixmap(Qt::ReturnByValue).toImage();
        EXPECT_EQ(shown.size(), QSize(700, 50));
        EXPECT_EQ(shown.pixel(350, 49), c.ruleMiddle);
        EXPECT_EQ(shown.pixel(699, 49), c.farCorner);
        if (c.logged == nullptr) {
            EXPECT_TRUE(log.linesWith("header picture").empty()) << log.linesWith("header picture").front();
        } else {
            EXPECT_EQ(log.linesWith(c.logged).size(), 1u);
        }
    }
}

// The header's buttons are hidden with it, and still follow the panel's interaction switch.
TEST_F(LauncherGeometryTest, HiddenHeaderButtonsStillFollowTheInteractionSwitch)
{
    ZqMainUI& p = shownPanel();
    const std::vector<QPushButton*> buttons = {p.homePB, p.helpPB, p.feedbackPB, p.aboutPB, p.optionsPB};
    for (bool enabled : {false, true}) {
        p.interactionEnabled(enabled);
        for (QPushButton* button : buttons) {
            EXPECT_FALSE(button->isVisible()) << button->objectName().toStdString();
            EXPECT_EQ(button->isEnabled(), enabled) << button->objectName().toStdString();
        }
    }
}

} // namespace
