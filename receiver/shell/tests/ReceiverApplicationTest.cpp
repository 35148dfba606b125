// The application's own typeface: registered from the program's resources under the family the
// forms' style sheets name, so that their look does not hang on the fonts a machine happens to have.
#include "receiver/shell/ReceiverApplication.h"
#include "receiver/ui/kit/Theme.h"

#include <QFile>
#include <QFontDatabase>

#include <gtest/gtest.h>

namespace {

TEST(ReceiverApplicationFontTest, TheCompiledInFontIsRegisteredUnderTheFamilyTheStyleSheetsName)
{
    QFile resource(Receiver::ReceiverApplication::APPLICATION_FONT);
    const int id = Receiver::ReceiverApplication::loadFonts();
    ASSERT_GE(id, 0) << "Qt refused " << resource.fileName().toStdString();
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).contains(Theme::StyleSheet::fontFamily()))
        << QFontDatabase::applicationFontFamilies(id).join(", ").toStdString();
    // The typeface travels inside the program, not as a path into this machine's font folders.
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    EXPECT_GT(resource.size(), 100 * 1024);
    QFontDatabase::removeApplicationFont(id);
}

} // namespace
