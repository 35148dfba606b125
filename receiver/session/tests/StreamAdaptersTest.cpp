// The session's media-stream observers and the legacy cursor callbacks against a real local
// cursor on an offscreen view: positions and shapes only while connected, the two roads' size
// extension and what each refuses, frame formats and frames counted once each.
#include "receiver/session/tests/SessionTestSupport.h"

#include "receiver/display/LocalCursor.h"
#include "receiver/session/CursorStreamAdapter.h"
#include "receiver/session/GeometryUpdateEvent.h"
#include "receiver/session/ReceiverImpl.h"
#include "receiver/session/VideoStreamAdapter.h"
#include "receiver/session/testing/DecodingDecoderState.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Statistics/ConnectionStatisticsProvider.h"

#include <QSignalSpy>
#include <QWidget>

namespace SessionTesting {
namespace {

using Utilities::Testing::LogCapture;

class CursorRenderState : public Receiver::Testing::FakeRenderState {
public:
    using FakeRenderState::FakeRenderState;
    std::shared_ptr<Receiver::LocalCursor> localCursor() override { return cursor; }
    std::shared_ptr<Receiver::LocalCursor> cursor;
};

class CountingSession : public Receiver::ReceiverSession {
public:
    using ReceiverSession::ReceiverSession;
    Utilities::IConnectionStatisticsProviderPtr getConnectionStatisticsProvider() override { return statistics; }
    std::shared_ptr<Utilities::ConnectionStatisticsProvider> statistics =
        std::make_shared<Utilities::ConnectionStatisticsProvider>();
};

class StreamAdaptersTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        m_decoder = new Receiver::Testing::DecodingDecoderState(m_model.get(), 16, 16, 1);
        m_resolution = new Receiver::Testing::FakeResolutionState(m_model.get(), nullptr, "resolution");
        m_render = new CursorRenderState(m_model.get(), nullptr, "render");
        m_model->add(Receiver::componentId<Receiver::IDecoderState>(), m_decoder);
        m_model->add(Receiver::componentId<Receiver::IResolutionState>(), m_resolution);
        m_model->add(Receiver::componentId<Receiver::IRenderState>(), m_render);
        m_render->cursor = std::make_shared<Receiver::LocalCursor>(&m_view, *m_render);
        m_collaborators.displayModel = m_model;
        m_counting = std::make_unique<CountingSession>(nullptr, "ReceiverSession", m_collaborators);
    }
    void TearDown() override
    {
        m_counting.reset();
        m_render->cursor.reset();
        SessionFixture::TearDown();
    }

    Receiver::LocalCursor& cursor() { return *m_render->cursor; }
    static void deliver()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }
    static Cursors::ICursorShapeData streamShape(short width, short height)
    {
        Cursors::ICursorShapeData shape{};
        shape.width = width;
        shape.height = height;
        shape.xorMask.bitsPerPixel = 32;
        return shape;
    }

    QWidget m_view;
    std::shared_ptr<Receiver::Testing::ComponentDisplayModel> m_model =
        std::make_shared<Receiver::Testing::ComponentDisplayModel>();
    Receiver::Testing::DecodingDecoderState* m_decoder = nullptr;
    Receiver::Testing::FakeResolutionState* m_resolution = nullptr;
    CursorRenderState* m_render = nullptr;
    std::unique_ptr<CountingSession> m_counting;
};

TEST_F(StreamAdaptersTest, CursorPositionsReachTheLocalCursorOnlyWhileConnected)
{
    const auto observer = m_counting->getCursorStreamObserver();
    ASSERT_TRUE(observer);
    EXPECT_EQ(observer, m_counting->getCursorStreamObserver());
    observer->onUpdatePosition(-5, 10);
    deliver();
    EXPECT_EQ(cursor().position(), (Utilities::Geometry::PointT<int>{0, 0}));

    m_counting->connected({16, 16});
    observer->onUpdatePosition(-5, 10);
    deliver();
    EXPECT_EQ(cursor().position(), (Utilities::Geometry::PointT<int>{-5, 10}));
}

TEST_F(StreamAdaptersTest, StreamShapesAreSignExtendedAndAnEmptyOnePassesOn)
{
    QSignalSpy shapes(&cursor(), &Receiver::LocalCursor::shapeChanged);
    const auto observer = m_counting->getCursorStreamObserver();
    observer->onUpdateData(streamShape(8, 8));
    deliver();
    EXPECT_EQ(shapes.count(), 0) << "not connected";

    m_counting->connected({16, 16});
    observer->onUpdateData(streamShape(0, 32));
    deliver();
    EXPECT_EQ(shapes.count(), 1);

    LogCapture log(Utilities::Log::ERROR);
    observer->onUpdateData(streamShape(short(0xFFFF), 4));
    deliver();
    EXPECT_EQ(shapes.count(), 1);
    EXPECT_TRUE(log.anyLineHolds("cursor shape: width -1 is outside 0 .. 1024"));
}

TEST_F(StreamAdaptersTest, LegacyShapesDropAnEmptySizeAndRefuseAZeroExtendedOne)
{
    QSignalSpy shapes(&cursor(), &Receiver::LocalCursor::shapeChanged);
    Receiver::ReceiverImpl impl(*m_counting, m_model);
    LegacyProtocol::ICursorShapeData shape;
    shape.width = 2;
    shape.height = 1;
    shape.xorMask.bitsPerPixel = 32;
    shape.xorMask.data.assign(8, 0x7F);
    impl.setCursorShape(shape);
    deliver();
    EXPECT_EQ(shapes.count(), 1);

    shape.width = 0;
    impl.setCursorShape(shape);
    LogCapture log(Utilities::Log::ERROR);
    shape.width = short(0xFFFF);
    impl.setCursorShape(shape);
    deliver();
    EXPECT_EQ(shapes.count(), 1);
    EXPECT_TRUE(log.anyLineHolds("cursor shape: width 65535 is outside 0 .. 1024"));

    impl.setCursorPosition(-7, 3);
    deliver();
    EXPECT_EQ(cursor().position(), (Utilities::Geometry::PointT<int>{-7, 3}));
}

TEST_F(StreamAdaptersTest, FormatsSetTheResolutionAndEveryFrameCountsOnce)
{
    const auto observer = m_counting->getVideoStreamObserver();
    ASSERT_TRUE(observer);
    observer->onUpdateDataFormat(2560, 1440);
    EXPECT_EQ(m_resolution->resolution, QSize(2560, 1440));
    {
        LogCapture log(Utilities::Log::ERROR);
        observer->onUpdateDataFormat(0, 1440);
        observer->onUpdateDataFormat(2560, 40000);
        EXPECT_EQ(log.linesWith("is outside 1 .. 32767 a side").size(), 2u);
    }
    EXPECT_EQ(m_resolution->resolution, QSize(2560, 1440));

    const std::vector<unsigned char> frame(64, 0x11);
    for (int i = 0; i < 3; ++i) {
        observer->onUpdateData(frame.data(), int(frame.size()));
    }
    observer->onUpdateData(nullptr, 64);
    EXPECT_EQ(m_counting->statistics->getNumFramebufferUpdates(), 3);
    EXPECT_EQ(m_decoder->primarySurfaceUpdates.load(), 3);
    EXPECT_EQ(m_decoder->lastPrimarySurfaceLength.load(), 64);
}

class GeometryCounter : public QObject {
public:
    int recomputations = 0;

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() == Receiver::GeometryUpdateEvent::_eventId)
            ++recomputations;
    }
};

TEST(GeometryUpdateEventTest, EveryPostedEventIsDispatchedOnce)
{
    GeometryCounter view;
    QCoreApplication::postEvent(&view, new Receiver::GeometryUpdateEvent());
    QCoreApplication::postEvent(&view, new Receiver::GeometryUpdateEvent());
    QCoreApplication::sendPostedEvents(&view);
    EXPECT_EQ(view.recomputations, 2);
    EXPECT_GT(Receiver::GeometryUpdateEvent::_eventId, int(QEvent::User));
}

} // namespace
} // namespace SessionTesting
