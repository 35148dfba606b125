// The window picker over a model of our own: the grid and sizes it chooses, the pictures its
// builder threads make from known bitmaps, its keys, and the bounded wait for a busy builder.
#include "receiver/windows/picker/IWindowPickerModel.h"
#include "receiver/windows/picker/ThumbBuilderThread.h"
#include "receiver/windows/picker/ThumbScaler.h"
#include "receiver/windows/picker/WindowSelectWidget.h"
#include "receiver/windows/picker/WindowThumbWidget.h"

#include "receiver/view/DisplayView.h"
#include "utilities/Bitmap/DataBitmap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

using namespace Receiver;

// Gives each index its own non-null address, such as 0x1030 for 3, so a reported view can be told
// from another and from none.
DisplayView* fakeView(int index)
{
    // Never dereferenced: the picker only hands its model's views back.
    return reinterpret_cast<DisplayView*>(static_cast<std::uintptr_t>(0x1000 + 16 * index));
}

// A model held in public vectors, one entry per session. The picker owns it, yet a test that keeps
// a raw pointer can change an answer while the picker lives. By default all sessions are connected
// and of one size, none has a picture and none is in the active window.
class FakeModel : public IWindowPickerModel {
public:
    explicit FakeModel(int n, QSize size = QSize(1920, 1080))
        : connected(static_cast<std::size_t>(n), true), sizes(n, size)
    {
    }
    int count() const override { return static_cast<int>(connected.size()); }
    DisplayView* view(int index) const override { return fakeView(index); }
    std::shared_ptr<Utilities::Bitmap> bitmap(int index) const override
    {
        return index < static_cast<int>(bitmaps.size()) ? bitmaps[static_cast<std::size_t>(index)] : nullptr;
    }
    QSize viewSize(int index) const override { return sizes[static_cast<std::size_t>(index)]; }
    QString title(int index) const override { return QString("host%1").arg(index); }
    bool isConnected(int index) const override { return connected[static_cast<std::size_t>(index)]; }
    bool isInActiveWindow(int index) const override { return index == active; }

    std::vector<bool> connected;
    std::vector<QSize> sizes;
    std::vector<std::shared_ptr<Utilities::Bitmap>> bitmaps;
    int active = -1;
};

// A bitmap filled with a colour per quadrant (xRGB, little-endian BGRA bytes).
std::shared_ptr<Utilities::DataBitmap> quadrants(int width, int height)
{
    auto bitmap = std::make_shared<Utilities::DataBitmap>(width, height);
    const QRgb colours[4] = {qRgb(200, 0, 0), qRgb(0, 150, 0), qRgb(0, 0, 100), qRgb(250, 250, 250)};
    auto* bits = reinterpret_cast<QRgb*>(bitmap->getBitmapBits()->getBits());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Index 0 is top left, 1 top right, 2 bottom left, 3 bottom right. With 180 x 101 the
            // lower half starts at row 50.
            bits[y * width + x] = colours[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
        }
    }
    return bitmap;
}

// Puts the process-wide thumbnail size and wait back around each test, because a picker leaves the
// size it chose behind for the next one.
class WindowPickerTest : public ::testing::Test {
protected:
    void SetUp() override { WindowThumbWidget::setThumbSize(180, 180); }
    void TearDown() override
    {
        WindowThumbWidget::setThumbSize(180, 180);
        WindowThumbWidget::BuilderWaitMs = 2000;
    }
    static void key(WindowSelectWidget& picker, int code)
    {
        // The picker acts on releases, so no press is sent. sendEvent runs the handler before it
        // returns, so checks can follow at once.
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
        QCoreApplication::sendEvent(&picker, &release);
    }
};

// Checks the grid for one to nine views together with the window it leads to. Three columns of 190
// with gaps of 20 give 3 * 210 + 20 = 650, three rows of 180 give 3 * 200 + 20 = 620.
TEST_F(WindowPickerTest, LayoutTableAndPickerSize)
{
    struct Row {
        int views, rows, columns, width, height;
    };
    // The thumbnails are 190 x 180 widgets whatever their picture.
    const Row rows[] = {{1, 1, 1, 230, 220}, {2, 1, 2, 440, 220}, {3, 1, 3, 650, 220},
                        {4, 2, 2, 440, 420}, {5, 2, 3, 650, 420}, {6, 2, 3, 650, 420},
                        {7, 3, 3, 650, 620}, {8, 3, 3, 650, 620}, {9, 3, 3, 650, 620}};
    for (const Row& row : rows) {
        WindowSelectWidget picker(std::make_unique<FakeModel>(row.views), nullptr);
        EXPECT_EQ(picker.rows(), row.rows) << row.views;
        EXPECT_EQ(picker.columns(), row.columns) << row.views;
        EXPECT_EQ(picker.size(), QSize(row.width, row.height)) << row.views;
        EXPECT_EQ(picker.panel()->geometry(), QRect(0, 0, row.width, row.height)) << row.views;
        EXPECT_EQ(static_cast<int>(picker.thumbs().size()), row.views);
        // Row by row from (20, 20), 210 apart across and 200 down.
        const WindowThumbWidget* last = picker.thumbs().back();
        // The last thumbnail proves the wrap: with 5 views i is 4, which is column 1 and row 1, so
        // (230, 220).
        const int i = row.views - 1;
        EXPECT_EQ(last->pos(), QPoint(20 + 210 * (i % row.columns), 20 + 200 * (i / row.columns))) << row.views;
    }
    EXPECT_EQ(WindowSelectWidget::thumbLayout(10).rows, 0);

    // Ten views: nothing is placed, and "no selection" is reported once the owner listens.
    WindowSelectWidget tooMany(std::make_unique<FakeModel>(10), nullptr);
    std::vector<DisplayView*> reported;
    QObject::connect(&tooMany, &WindowSelectWidget::signalWindowSelected,
                     [&reported](DisplayView* view) { reported.push_back(view); });
    EXPECT_TRUE(tooMany.thumbs().empty());
    EXPECT_TRUE(reported.empty());
    // Delivers the queued call without running an event loop; a queued invocation is posted as a
    // MetaCall event.
    QCoreApplication::sendPostedEvents(&tooMany, QEvent::MetaCall);
    EXPECT_EQ(reported, std::vector<DisplayView*>{nullptr});
}

// The table starts from 180 x 180 for each row. A ratio over 2 keeps the height, as 5760 x 1080
// divided by 3 gives 180 * 1.78 = 320; the others keep the width, as 1280 x 1024 gives 180 * 0.8 =
// 144.
TEST_F(WindowPickerTest, ThumbnailSizeFollowsTheFirstViewAndCarriesOver)
{
    struct Row {
        int width, height, thumbWidth, thumbHeight;
    };
    const Row rows[] = {{1920, 1080, 180, 101},
                        {3840, 1080, 320, 180},
                        {1280, 1024, 180, 144},
                        {5760, 1080, 320, 180},
                        {1080, 1920, 180, 320}};
    for (const Row& row : rows) {
        WindowThumbWidget::setThumbSize(180, 180);
        WindowSelectWidget picker(std::make_unique<FakeModel>(2, QSize(row.width, row.height)), nullptr);
        EXPECT_EQ(picker.thumbSize(), QSize(row.thumbWidth, row.thumbHeight)) << row.width << "x" << row.height;
        EXPECT_EQ(WindowThumbWidget::ThumbWidth, row.thumbWidth);
    }
    // A later picker starts from the size the previous one chose.
    WindowThumbWidget::setThumbSize(180, 180);
    {
        WindowSelectWidget first(std::make_unique<FakeModel>(2), nullptr);
    }
    WindowSelectWidget wide(std::make_unique<FakeModel>(2, QSize(3840, 1080)), nullptr);
    // The first picker left 180 x 101, so the height kept is 101 and the width is 101 * 1.778 =
    // 179.6, cut to 179.
    EXPECT_EQ(wide.thumbSize(), QSize(179, 101));
    EXPECT_FLOAT_EQ(WindowSelectWidget::guessBaseAspect(3840, 1080), 3840.0f / 1080.0f / 2.0f);
}

TEST_F(WindowPickerTest, ThumbnailPixelsComeFromTheSessionPicture)
{
    const auto bitmap = quadrants(1920, 1080);
    const QSize size(180, 101);
    const QImage thumb = ThumbBuilderThread::buildImage(bitmap.get(), size);
    ASSERT_EQ(thumb.size(), size);
    // The middle of each quadrant keeps its colour exactly.
    EXPECT_EQ(thumb.pixel(45, 25), qRgb(200, 0, 0));
    EXPECT_EQ(thumb.pixel(135, 25), qRgb(0, 150, 0));
    EXPECT_EQ(thumb.pixel(45, 75), qRgb(0, 0, 100));
    EXPECT_EQ(thumb.pixel(135, 75), qRgb(250, 250, 250));
    // Exactly the toolkit's smooth scaling of the same picture.
    const QImage source(bitmap->getBitmapBits()->getBits(), 1920, 1080, 1920 * 4, QImage::Format_RGB32);
    // The source image only wraps the bitmap's memory, so the bitmap has to outlive it.
    EXPECT_EQ(thumb, source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // A picture of the thumbnail's own size is copied, never shared with the session.
    const auto small = quadrants(180, 101);
    const QImage same = ThumbBuilderThread::buildImage(small.get(), size);
    EXPECT_NE(same.constBits(), small->getBitmapBits()->getBits());
    EXPECT_EQ(same.pixel(135, 75), qRgb(250, 250, 250));
    EXPECT_EQ(ThumbBuilderThread::buildImage(nullptr, size).isNull(), true);

    // End to end: the thumbnail gets it from its thread on the UI thread.
    WindowThumbWidget::setThumbSize(180, 101);
    WindowThumbWidget widget(0, bitmap, "host", nullptr);
    // Attached after the builder has started, yet no signal is lost: the event that raises it is
    // delivered while wait runs the event loop.
    QSignalSpy ready(&widget, &WindowThumbWidget::signalThumbReady);
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_TRUE(widget.isReady());
    // A pixmap may come back in another format, so it is brought to RGB32 before the comparison.
    EXPECT_EQ(widget.picture().toImage().convertToFormat(QImage::Format_RGB32).pixel(135, 75), qRgb(250, 250, 250));
}

// A thumbnail's title is its session's host name; markup in it is shown as typed.
TEST_F(WindowPickerTest, AThumbnailTitleWithMarkupIsShownAsTyped)
{
    WindowThumbWidget widget(0, quadrants(32, 18), "<b>host</b><img src=\"x\">", nullptr);
    auto* title = widget.findChild<QLabel*>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), "<b>host</b><img src=\"x\">");
}

// Sessions 0, 1 and 3 are connected and 1 is active, so the cycle starts as 1, 3, 0; Tab brings 3
// to the front and Backtab, which moves the same way, brings 0. Digits pick without confirming,
// and the other keys sent here confirm what is current.
TEST_F(WindowPickerTest, KeysMoveTheHighlightPickAndConfirm)
{
    auto model = std::make_unique<FakeModel>(4);
    model->connected[2] = false;
    model->active = 1;
    // Stays valid as long as the picker, which owns the model after the move.
    FakeModel* seen = model.get();
    WindowSelectWidget picker(std::move(model), nullptr);
    std::vector<DisplayView*> chosen;
    QObject::connect(&picker, &WindowSelectWidget::signalWindowSelected,
                     [&chosen](DisplayView* view) { chosen.push_back(view); });
    // The active window's thumbnail starts current.
    EXPECT_EQ(picker.currentThumb()->index(), 1);
    key(picker, Qt::Key_Tab);
    EXPECT_EQ(picker.currentThumb()->index(), 3); // 2 is not connected
    key(picker, Qt::Key_Backtab);
    EXPECT_EQ(picker.currentThumb()->index(), 0);
    key(picker, Qt::Key_3); // not connected: ignored
    EXPECT_EQ(picker.currentThumb()->index(), 0);
    key(picker, Qt::Key_5); // beyond the views: confirms
    EXPECT_EQ(chosen, std::vector<DisplayView*>{fakeView(0)});
    chosen.clear();
    key(picker, Qt::Key_2);
    EXPECT_EQ(picker.currentThumb()->index(), 1);
    seen->connected[1] = false; // asked again for a digit
    key(picker, Qt::Key_4);
    EXPECT_EQ(picker.currentThumb()->index(), 3);
    // Session 1 is still in the cycle, but the digit asks the model, which now says no, and 3
    // stays current.
    key(picker, Qt::Key_2);
    EXPECT_EQ(picker.currentThumb()->index(), 3);
    key(picker, Qt::Key_Return);
    EXPECT_EQ(chosen, std::vector<DisplayView*>{fakeView(3)});
}

// The form's style sheet names the same two images; loading them directly turns a missing one into
// a failed check.
TEST_F(WindowPickerTest, TheThumbnailFramesAreCompiledIn)
{
    for (const char* name : {":buttons/window-thumb", ":buttons/window-thumb-disabled"}) {
        EXPECT_FALSE(QImage(QString::fromLatin1(name)).isNull()) << name;
    }
}

// With all three sessions disconnected the thumbnails exist but the cycle is empty, so there is no
// current one. Unlike the case of ten views, nothing is reported, not even null.
TEST_F(WindowPickerTest, WithoutAThumbnailToPickKeysDoNothing)
{
    auto model = std::make_unique<FakeModel>(3);
    model->connected = {false, false, false};
    WindowSelectWidget picker(std::move(model), nullptr);
    std::vector<DisplayView*> chosen;
    QObject::connect(&picker, &WindowSelectWidget::signalWindowSelected,
                     [&chosen](DisplayView* view) { chosen.push_back(view); });
    EXPECT_EQ(picker.currentThumb(), nullptr);
    for (int code : {int(Qt::Key_Tab), int(Qt::Key_1), int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        key(picker, code);
    }
    EXPECT_TRUE(chosen.empty());
}

// A picture whose pixels are held back until the test lets them go, as a builder stuck on a slow
// picture would be.
class HeldBitmap : public Utilities::DataBitmap {
public:
    // The flag belongs to the test and must outlive the bitmap; it is atomic because the
    // destructor may run on the builder's thread.
    HeldBitmap(std::atomic<bool>& destroyed) : DataBitmap(64, 64), m_destroyed(destroyed) {}
    ~HeldBitmap() override { m_destroyed = true; }
    std::shared_ptr<Utilities::BitmapBits> getBitmapBits() override
    {
        // Runs on the builder's thread. It announces itself first, then sleeps until release; the
        // wait gives up the lock, so waitEntered and release can take it. As the flags are kept, a
        // release that came first lets it pass at once.
        std::unique_lock<std::mutex> lock(m_lock);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        return DataBitmap::getBitmapBits();
    }
    void waitEntered()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_entered; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_released = false;
    std::atomic<bool>& m_destroyed;
};

// A builder stuck in getBitmapBits must not hold up the deletion of its thumbnail much beyond
// BuilderWaitMs, and must still clean up after itself later.
TEST_F(WindowPickerTest, AThumbnailWaitsForABusyBuilderOnlySoLong)
{
    WindowThumbWidget::BuilderWaitMs = 50;
    std::atomic<bool> destroyed{false};
    auto held = std::make_shared<HeldBitmap>(destroyed);
    HeldBitmap* bitmap = held.get();
    // The test gives up its own reference, so the destroyed flag tells when the builder's side has
    // let go; the raw pointer stays usable while the builder is held inside the bitmap.
    auto* widget = new WindowThumbWidget(0, std::move(held), "host", nullptr);
    // Makes sure the builder is stuck before the deletion starts; otherwise it might not have
    // reached the bitmap yet.
    bitmap->waitEntered();
    QElapsedTimer clock;
    clock.start();
    delete widget;
    EXPECT_LT(clock.elapsed(), 2000);
    // The builder goes on, finishes, posts nothing to the deleted thumbnail and deletes itself.
    bitmap->release();
    QElapsedTimer deadline;
    deadline.start();
    while (!destroyed && deadline.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents alone does not run deferred deletions when no event loop is active, so
        // they are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(destroyed);
}

} // namespace
