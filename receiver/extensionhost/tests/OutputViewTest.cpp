#include "receiver/extensionhost/OutputView.h"
#include "receiver/extensionhost/testing/WorkerThread.h"

#include "utilities/Exception.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using ExtensionHostTesting::onWorker;
using Utilities::Geometry::RectangleT;
using Utilities::Geometry::SizeT;

namespace {

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class OutputViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        display = new QWidget(window.get());
        display->setGeometry(10, 20, 640, 480);
        view = std::make_unique<OutputView>(display);
    }
    void TearDown() override
    {
        // Queued removals of child views run before the widgets go.
        QCoreApplication::processEvents();
        runDeferredDeletes();
    }

    std::shared_ptr<IOutputView> child(const std::string& name, RectangleT<int> rect)
    {
        return view->createChildView(name, rect).get();
    }

    std::unique_ptr<QWidget> window;
    QWidget* display = nullptr;
    std::unique_ptr<OutputView> view;
};

} // namespace

TEST_F(OutputViewTest, GeometryIsTheWidgetsInLogicalPixelsFromAnyThread)
{
    const auto fromWorker = onWorker([&] { return std::make_pair(view->size().get(), view->rect().get()); });
    EXPECT_EQ(fromWorker.first, (SizeT<unsigned>{640, 480}));
    EXPECT_EQ(fromWorker.second, (RectangleT<int>{10, 20, 650, 500}));
    display->setGeometry(10, 20, 100, 50);
    EXPECT_EQ(view->rect().get(), (RectangleT<int>{10, 20, 110, 70}));
    EXPECT_EQ(view->width().get(), 100u);
    EXPECT_EQ(view->height().get(), 50u);
    EXPECT_EQ(view->directAccess()->getDisplayPixelRatio(), 1.0);
}

TEST_F(OutputViewTest, AViewOverNoWidgetIsRefused)
{
    try {
        OutputView nothing(nullptr);
        FAIL() << "a view over a null widget was made";
    } catch (const Utilities::Exception& error) {
        EXPECT_STREQ(error.what(), "DirectOutputView::DirectOutputView - Invalid view widget supplied");
    }
}

TEST_F(OutputViewTest, AChildViewIsANativeAreaThatLetsTheMouseThrough)
{
    auto area = onWorker([&] { return view->createChildView("a", {0, 0, 100, 50}).get(); });
    ASSERT_NE(area, nullptr);
    QWidget* widget = area->widget();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), display);
    EXPECT_EQ(widget->geometry(), QRect(QPoint(0, 0), QPoint(99, 49)));
    EXPECT_TRUE(widget->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(widget->testAttribute(Qt::WA_PaintOnScreen));
    EXPECT_EQ(widget->paintEngine(), nullptr);
    EXPECT_EQ(area->size().get(), (SizeT<unsigned>{100, 50}));
    EXPECT_EQ(static_cast<OutputView*>(area.get())->name(), "a");
}

TEST_F(OutputViewTest, ReleasingAChildViewFromAWorkerDeletesItsArea)
{
    auto area = child("a", {0, 0, 10, 10});
    QPointer<QWidget> widget = area->widget();
    onWorker([&] { area.reset(); });
    QCoreApplication::processEvents();
    runDeferredDeletes();
    EXPECT_TRUE(widget.isNull());
}

// The old child of a reused name must not take the new child's area with it when it goes.
TEST_F(OutputViewTest, AReusedNameKeepsEachChildsAreaUntilItsOwnViewGoes)
{
    auto first = child("a", {0, 0, 10, 10});
    auto second = child("a", {20, 0, 30, 10});
    QPointer<QWidget> firstWidget = first->widget();
    QPointer<QWidget> secondWidget = second->widget();
    first.reset();
    runDeferredDeletes();
    EXPECT_TRUE(firstWidget.isNull());
    ASSERT_FALSE(secondWidget.isNull());
    view->destroyChildView("a").get();
    runDeferredDeletes();
    EXPECT_TRUE(secondWidget.isNull());
}

TEST_F(OutputViewTest, DestroyChildViewThenReleasingTheViewDeletesTheAreaOnce)
{
    auto area = child("a", {0, 0, 10, 10});
    QPointer<QWidget> widget = area->widget();
    int destroyed = 0;
    QObject::connect(widget.data(), &QObject::destroyed, [&destroyed] { ++destroyed; });
    view->destroyChildView("a").get();
    area.reset();
    QCoreApplication::processEvents();
    runDeferredDeletes();
    EXPECT_TRUE(widget.isNull());
    EXPECT_EQ(destroyed, 1);
    // Nothing is left under the name.
    view->destroyChildView("a").get();
}

TEST_F(OutputViewTest, DestroyChildViewOfAnUnknownNameChangesNothing)
{
    auto area = child("a", {0, 0, 10, 10});
    auto done = view->destroyChildView("b");
    EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    done.get();
    runDeferredDeletes();
    EXPECT_NE(area->widget(), nullptr);
}

TEST_F(OutputViewTest, AChildOutlivingItsParentViewGoesSafely)
{
    auto area = child("a", {0, 0, 10, 10});
    QPointer<QWidget> widget = area->widget();
    view.reset();
    area.reset();
    QCoreApplication::processEvents();
    runDeferredDeletes();
    EXPECT_TRUE(widget.isNull());
}

TEST_F(OutputViewTest, RunOnUiThreadFromAWorkerGetsTheViewsWidgetOnTheUiThread)
{
    QWidget* seen = nullptr;
    bool onUiThread = false;
    onWorker([&] {
        view->runOnUiThread([&](QWidget* widget) {
                seen = widget;
                onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            })
            .get();
    });
    EXPECT_EQ(seen, display);
    EXPECT_TRUE(onUiThread);
    EXPECT_THROW(view->runOnUiThread(nullptr).get(), std::bad_function_call);
}

TEST_F(OutputViewTest, OperationsOnADestroyedWidgetAnswerZero)
{
    delete display;
    EXPECT_EQ(view->widget(), nullptr);
    EXPECT_EQ(view->size().get(), (SizeT<unsigned>{0, 0}));
    EXPECT_EQ(view->handle().get(), 0u);
    view->show().get();
    EXPECT_THROW(view->createChildView("a", {0, 0, 1, 1}).get(), Utilities::Exception);
}
