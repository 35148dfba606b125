/*
 * Verifies that the pictures and style sheets compiled into the program can be found and loaded.
 * namedPaths pulls the paths out of the kit's style sheets, and the cases look each one up in Qt's
 * resource system, where a missing file would otherwise show only as a blank picture. Creating a
 * TavixMainWindow registers the bundles, so it has to come before any lookup.
 */
#include "receiver/ui/kit/CustomSpinBox.h"
#include "receiver/ui/kit/TavixMainHeader.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/kit/TavixMessageBox.h"
#include "receiver/ui/kit/TavixMessageBoxBody.h"
#include "receiver/ui/kit/Theme.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QResource>
#include <gtest/gtest.h>

#include <set>

namespace {

// Every resource path a style sheet names in url(...), as written.
std::set<QString> namedPaths(const QString& sheet)
{
    std::set<QString> paths;
    // The lazy group leaves out blanks around the path: "url( :/icons/a )" gives ":/icons/a".
    // Quotes are kept as part of it. The expression is static, so it is compiled only once.
    static const QRegularExpression url(QStringLiteral("url\\(\\s*([^)]*?)\\s*\\)"));
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QString path = it.next().captured(1);
        // An empty url() names no file and is left out; a path used several times is kept once by
        // the set.
        if (!path.isEmpty())
            paths.insert(path);
    }
    return paths;
}

} // namespace

TEST(KitResources, EveryPathNamedInTheKitsStyleSheetsAndConstantsExists)
{
    namespace Message = Theme::Components::Message;
    namespace Sheet = Theme::StyleSheet;
    // The window registers both bundles.
    auto* window = new TavixMainWindow;
    // The widgets are built because some sheets are read from live objects, among them the header,
    // the message body and the spin box's parts.
    auto* box = new TavixMessageBox(nullptr, QString(), QString(), QMessageBox::Information);
    CustomSpinBox spin;
    const QString sheets[] = {Sheet::kit(),
                              Sheet::HeaderWidget::NORMAL,
                              Sheet::HeaderWidget::MAXIMIZED,
                              Sheet::HeaderWidget::MAXIMIZE_PB,
                              Sheet::HeaderWidget::RESTORE_PB,
                              Sheet::ScrollAreaWidget::NORMAL,
                              Sheet::ScrollAreaWidget::MAXIMIZED,
                              Message::WARNING_ICON,
                              Message::INFORMATION_ICON,
                              Message::CRITICAL_ICON,
                              Message::CONFIRMATION_ICON,
                              Message::DEFAULT_ICON,
                              window->mainHeader()->styleSheet(),
                              box->body()->styleSheet(),
                              box->body()->line->styleSheet(),
                              spin.findChild<QWidget*>("background")->styleSheet(),
                              spin.decreaseButton()->styleSheet()};
    // These two constants are paths themselves, not style sheets, so they go straight into the set
    // without a search.
    std::set<QString> paths{Theme::Resources::Tavix_ICON, Theme::Resources::PRELOADER};
    for (const QString& sheet : sheets) {
        const auto named = namedPaths(sheet);
        paths.insert(named.begin(), named.end());
    }
    // Guards against passing for nothing: if the expression stopped matching, only the two
    // constants above would be left to check.
    EXPECT_GT(paths.size(), 40u);
    for (const QString& path : paths) {
        // A leading colon marks a path inside the program; without it Qt would look for a file on
        // disk, which may exist on one machine only.
        EXPECT_TRUE(path.startsWith(':')) << path.toStdString();
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        // Existing is not enough: the data must also decode as an image, which fails for a damaged
        // file or a format that Qt cannot read.
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    }
    // The box was never shown, so it has not deleted itself.
    delete box;
    delete window;
}

TEST(KitResources, TheMessageIconsAndProductPicturesOfBothBundlesAreThere)
{
    // The window is needed only for registering the bundles, which stay registered after it is
    // deleted.
    delete new TavixMainWindow;
    for (const char* path : {":/icons/information",
                             ":/icons/warning",
                             ":/icons/critical",
                             ":/icons/confirmation",
                             ":/icons/forbidden",
                             ":/icons/window-icon",
                             ":/icons/icon16x16",
                             ":/icons/icon16x16-connected",
                             ":/icons/icon16x16-disconnected",
                             ":/icons/tavix",
                             ":/icons/vorda-logo",
                             ":/icons/vorda",
                             ":/logo/tavix",
                             ":/form-elements/scrolling-textbox",
                             ":/tutorial/gestures/slide01",
                             ":/tutorial/gestures/slide04",
                             ":/background/quality-tooltip",
                             ":/background/virtualMouseTutorialImage",
                             ":/buttons/tutorial-arrow-left",
                             ":/buttons/tutorial-close",
                             ":/icons/swiftlane-disabled",
                             ":/gestures/3-tap"}) {
        EXPECT_FALSE(QImage(path).isNull()) << path;
    }
    // The exact size is checked as well, so a picture of other dimensions under the same name is
    // noticed.
    EXPECT_EQ(QImage(":/tutorial/gestures/slide02").size(), QSize(670, 470));
    EXPECT_TRUE(QFile::exists(":/stylesheets/qtoolbar"));
    // This sheet is itself a resource, so it is read from the bundle first and then searched for
    // paths like the others.
    const auto toolbarPaths = [] {
        QFile file(":/stylesheets/qtoolbar");
        file.open(QIODevice::ReadOnly);
        return namedPaths(QString::fromUtf8(file.readAll()));
    }();
    // An unreadable or empty sheet would give no paths, and the loop below would then check
    // nothing.
    EXPECT_FALSE(toolbarPaths.empty());
    for (const QString& path : toolbarPaths)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

// Qt's resource compiler generates these functions and provides no header for them, so they are
// declared by hand. They stand outside the unnamed namespace because the linker must match them to
// the generated ones.
int qInitResources_Resources();
int qCleanupResources_Resources();

// Registering again is harmless to the caller: the second call also reports 1, and the bundle's
// files can still be found afterwards.
TEST(KitResources, RegisteringTheKitBundleReportsOne)
{
    EXPECT_EQ(qInitResources_Resources(), 1);
    EXPECT_EQ(qInitResources_Resources(), 1);
    EXPECT_TRUE(QFile::exists(":/icons/critical"));
}
