/*
 * Checks the program's name, pictures and texts against real files in a temporary folder laid out
 * like an installation. Pictures are loaded on first request and the outcome is kept, even a
 * failed one, whereas a licence that was missing is looked for again on the next call. Only the
 * threading case uses the shared Instance(); the others build their own object on a
 * ResourceFolder, so nothing cached passes between them.
 */
#include "receiver/shell/ReceiverProgramInfo.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

using Receiver::ReceiverProgramInfo;

namespace {

// An executable's folder with a resource folder beside it, as "<folder>/../Resources/".
class ResourceFolder {
public:
    ResourceFolder()
    {
        // "bin" stays empty but must exist, since a path through "bin/.." doesn't resolve on POSIX
        // systems otherwise.
        QDir(m_root.path()).mkpath("bin");
        QDir(m_root.path()).mkpath("Resources");
    }
    QString applicationFolder() const { return m_root.path() + "/bin"; }
    void writeImage(const QString& name, int width, int height) const
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // A failed ASSERT returns from this helper only, so the calling test records the failure
        // and still runs on.
        ASSERT_TRUE(image.save(m_root.path() + "/Resources/" + name, "PNG"));
    }
    void writeText(const QString& name, const QByteArray& content) const
    {
        QFile file(m_root.path() + "/Resources/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private:
    QTemporaryDir m_root;
};

} // namespace

TEST(ReceiverProgramInfo, ConcurrentFirstCallsGetOneObjectWithTheReceiversName)
{
    ReceiverProgramInfo* seen[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the loop changes it. Each thread writes its own
        // slot, so no lock is needed, and the slots are read only after the joins.
        threads[i] = std::thread([&seen, i] { seen[i] = ReceiverProgramInfo::Instance(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (ReceiverProgramInfo* info : seen) {
        EXPECT_EQ(info, seen[0]);
    }
    const Utilities::ProgramInfo& base = *seen[0];
    EXPECT_EQ(base.getProductName(), QStringLiteral("Tavix Arvenic Farlume Receiver"));
}

TEST(ReceiverProgramInfo, SplashIsScaledToFit600By432KeepingItsShape)
{
    struct Row {
        int width, height, expectedWidth, expectedHeight;
    };
    // The smaller of 600/width and 432/height sets the scale, also upwards: 150x108 grows fourfold
    // to 600x432. For 432x1000 the factor is 0.432, and the width of 186.6 is cut to 186, not
    // rounded.
    for (const Row& row :
         {Row{1200, 600, 600, 300}, Row{300, 432, 300, 432}, Row{150, 108, 600, 432}, Row{432, 1000, 186, 432}}) {
        ResourceFolder folder;
        folder.writeImage("receiverSplash.png", row.width, row.height);
        ReceiverProgramInfo info(folder.applicationFolder());
        const QPixmap* splash = info.getSplash();
        ASSERT_FALSE(splash->isNull());
        EXPECT_EQ(splash->size(), QSize(row.expectedWidth, row.expectedHeight)) << row.width << "x" << row.height;
        EXPECT_EQ(info.getSplash(), splash);
    }
}

TEST(ReceiverProgramInfo, PicturesLoadOnceAndAMissingOneStaysNull)
{
    ResourceFolder folder;
    folder.writeImage("vorda-logo-transparent.png", 64, 32);
    ReceiverProgramInfo info(folder.applicationFolder());
    EXPECT_EQ(info.getLogo()->size(), QSize(64, 32));
    QPixmap* icon = info.getIcon();
    EXPECT_TRUE(icon->isNull());
    // The file appears only after the first failed load, so a null picture here proves that the
    // failure was remembered.
    folder.writeImage("icon16x16.png", 16, 16);
    EXPECT_EQ(info.getIcon(), icon);
    EXPECT_TRUE(info.getIcon()->isNull()) << "a missing file is not tried again";
}

TEST(ReceiverProgramInfo, LicenceTextIsReadAsUtf8OrNamedWhenMissing)
{
    ResourceFolder folder;
    ReceiverProgramInfo info(folder.applicationFolder());
    EXPECT_EQ(info.getLicense(), QStringLiteral("Could not find file: /../Resources/LICENSE.txt"));
    folder.writeText("LICENSE.txt", "Licence \xc3\xa9t\xc3\xa9\n");
    EXPECT_EQ(info.getLicense(), QString::fromUtf8("Licence \xc3\xa9t\xc3\xa9\n"));
    EXPECT_FALSE(info.getPrivacyStatement().isEmpty());
}
