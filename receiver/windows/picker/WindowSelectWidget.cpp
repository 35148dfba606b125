/*
 * Turns a model of sessions into a grid of thumbnails and tracks which one is highlighted until
 * the user confirms it. The constructor does the whole set-up in a fixed order, where later steps
 * read what earlier ones stored: count, grid, thumbnail size, thumbnails, placing, first
 * highlight, window size and position. m_thumbs keeps the thumbnails in model order, so a position
 * in it is also a model index, while m_cycle holds just those connected at construction, in Tab
 * order. Highlight changes go through makeCurrent, and both keys and double clicks confirm through
 * reportCurrent.
 */
#include "WindowSelectWidget.h"

#include "IWindowPickerModel.h"
#include "WindowThumbWidget.h"

#include "utilities/Log/LogStream.h"

#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QScreen>

#include <algorithm>

namespace Receiver {

namespace {

constexpr int Gap = 20;
constexpr float MaxBaseAspect = 1.8f;

} // namespace

WindowSelectWidget::WindowSelectWidget(std::unique_ptr<IWindowPickerModel> model, QWidget* parent, const char*)
    : QFrame(parent, Qt::FramelessWindowHint), m_model(std::move(model))
{
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    m_ui.setupUi(this);
    initWidget();
}

WindowSelectWidget::~WindowSelectWidget() = default;

WindowSelectWidget::Layout WindowSelectWidget::thumbLayout(int views)
{
    if (views <= 0 || views > 9) {
        return {0, 0};
    }
    if (views <= 3) {
        return {1, views};
    }
    if (views == 4) {
        return {2, 2};
    }
    // Rounds up to full rows of three: 5 views give (5 + 2) / 3 = 2 rows, 7 give 3.
    return {(views + 2) / 3, 3};
}

float WindowSelectWidget::guessBaseAspect(int width, int height)
{
    if (height <= 0) {
        return 1.0f;
    }
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    if (ratio < MaxBaseAspect) {
        return ratio;
    }
    // 5760 x 1080 is 5.33: divided by 2 it is 2.67, still too wide, so k becomes 3 and the result
    // is 1.78. A ratio of exactly 1.8 is halved to 0.9, as k starts at 2.
    int k = 2;
    while (ratio / static_cast<float>(k) > MaxBaseAspect) {
        ++k;
    }
    return ratio / static_cast<float>(k);
}

QSize WindowSelectWidget::thumbSizeFor(QSize viewSize)
{
    const int w = viewSize.width();
    const int h = viewSize.height();
    if (w <= 0 || h <= 0) {
        // A view without a size yet: the current size as it is.
        return QSize(WindowThumbWidget::ThumbWidth, WindowThumbWidget::ThumbHeight);
    }
    const float ratio = static_cast<float>(w) / static_cast<float>(h);
    // Wide views keep the current height and get a new width: 3840 x 1080 with height 180 gives
    // 180 * 1.78 = 320.
    if (ratio > 2.0f) {
        const float base = guessBaseAspect(w, h);
        const int height = WindowThumbWidget::ThumbHeight;
        return QSize(static_cast<int>(static_cast<float>(height) * base), height);
    }
    // The others keep the width, so the sides are swapped to get height over width: 1920 x 1080
    // gives 0.5625, and 180 * 0.5625 is cut to 101.
    const float base = guessBaseAspect(h, w);
    const int width = WindowThumbWidget::ThumbWidth;
    return QSize(width, static_cast<int>(static_cast<float>(width) * base));
}

void WindowSelectWidget::selectThumbLayout()
{
    const Layout layout = thumbLayout(m_numViews);
    m_rows = layout.rows;
    m_columns = layout.columns;
    if (m_numViews > 9) {
        LOG_WARN("WindowSelectWidget::selectThumbLayout: can't handle more than 9 windows");
    }
}

void WindowSelectWidget::selectThumbSize()
{
    const QSize viewSize = m_numViews > 0 ? m_model->viewSize(0) : QSize();
    const QSize size = thumbSizeFor(viewSize);
    if (viewSize.width() > 0 && viewSize.height() > 0) {
        const float ratio = static_cast<float>(viewSize.width()) / static_cast<float>(viewSize.height());
        m_baseAspect = ratio > 2.0f ? guessBaseAspect(viewSize.width(), viewSize.height())
                                    : guessBaseAspect(viewSize.height(), viewSize.width());
    }
    m_thumbWidth = size.width();
    m_thumbHeight = size.height();
    // Stored process-wide before the thumbnails are created, as they draw with these sizes; the
    // next picker also starts from them.
    WindowThumbWidget::setThumbSize(m_thumbWidth, m_thumbHeight);
}

void WindowSelectWidget::initWidget()
{
    m_numViews = m_model->count();
    selectThumbLayout();
    // No rows means no views or more than nine of them.
    if (m_rows == 0) {
        // Reported once the owner listens, after construction; it closes the picker unshown.
        QMetaObject::invokeMethod(
            this, [this] { emit signalWindowSelected(nullptr); }, Qt::QueuedConnection);
        return;
    }
    selectThumbSize();
    for (int i = 0; i < m_numViews; ++i) {
        // A child of the window made after the white panel, so it is stacked above it. Its builder
        // already runs, but the ready signal comes from an event handled later on this thread, so
        // the connections below are made in time.
        auto* thumb = new WindowThumbWidget(i, m_model->bitmap(i), m_model->title(i), this);
        const bool connected = m_model->isConnected(i);
        thumb->setConnected(connected);
        thumb->hide();
        m_thumbs.push_back(thumb);
        connect(thumb, &WindowThumbWidget::signalSelectThumb, this,
                static_cast<void (WindowSelectWidget::*)(WindowThumbWidget*)>(&WindowSelectWidget::slotSelectThumb));
        connect(thumb, &WindowThumbWidget::signalThumbReady, this, &WindowSelectWidget::slotThumbReady);
        if (connected) {
            // The Tab cycle is fixed here; a session that connects later can be picked by its
            // digit but does not join it.
            m_cycle.push_back(thumb);
        }
    }
    auto* shadow = new QGraphicsDropShadowEffect(m_ui.main);
    shadow->setBlurRadius(10);
    shadow->setOffset(1, 1);
    m_ui.main->setGraphicsEffect(shadow);
    placeThumbs();
    selectInitialThumb();
    // Needs the largest sizes that placeThumbs found: three columns of 190 give (190 + 20) * 3 +
    // 20 = 650.
    resize((m_maxThumbWidth + Gap) * m_columns + Gap, (m_maxThumbHeight + Gap) * m_rows + Gap);
    selectInitialPosition();
}

void WindowSelectWidget::placeThumbs()
{
    int y = Gap;
    std::size_t next = 0;
    for (int row = 0; row < m_rows && next < m_thumbs.size(); ++row) {
        int x = Gap;
        int lastHeight = 0;
        for (int column = 0; column < m_columns && next < m_thumbs.size(); ++column) {
            WindowThumbWidget* thumb = m_thumbs[next++];
            thumb->move(x, y);
            x += thumb->width() + Gap;
            m_maxThumbWidth = std::max(m_maxThumbWidth, thumb->width());
            m_maxThumbHeight = std::max(m_maxThumbHeight, thumb->height());
            lastHeight = thumb->height();
        }
        y += lastHeight + Gap;
    }
}

void WindowSelectWidget::makeCurrent(WindowThumbWidget* thumb)
{
    if (m_currentThumb != nullptr) {
        m_currentThumb->highlight(false);
    }
    m_currentThumb = thumb;
    if (thumb != nullptr) {
        thumb->highlight(true);
    }
}

void WindowSelectWidget::rotateCycleTo(WindowThumbWidget* thumb)
{
    // Without this check the loop below would never end for a thumbnail outside the cycle, and
    // front() would be called on an empty deque.
    if (std::find(m_cycle.begin(), m_cycle.end(), thumb) == m_cycle.end()) {
        return;
    }
    while (m_cycle.front() != thumb) {
        m_cycle.push_back(m_cycle.front());
        m_cycle.pop_front();
    }
}

void WindowSelectWidget::selectInitialThumb()
{
    if (m_cycle.empty()) {
        return;
    }
    makeCurrent(m_cycle.front());
    for (int i = 0; i < m_numViews; ++i) {
        if (m_model->isInActiveWindow(i)) {
            WindowThumbWidget* thumb = m_thumbs[static_cast<std::size_t>(i)];
            if (std::find(m_cycle.begin(), m_cycle.end(), thumb) != m_cycle.end()) {
                rotateCycleTo(thumb);
                makeCurrent(thumb);
            }
            // The first view in the active window settles it: if it is not in the cycle, the front
            // of the cycle stays current.
            return;
        }
    }
}

void WindowSelectWidget::selectInitialPosition()
{
    const QPoint pointer = QCursor::pos();
    QScreen* chosen = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(pointer)) {
            chosen = screen;
        }
    }
    if (chosen != nullptr) {
        const QRect area = chosen->geometry();
        // Adding the screen's own origin matters on a second screen, whose left edge may lie at
        // 1920 or be negative.
        move(area.left() + area.width() / 2 - width() / 2, area.top() + area.height() / 2 - height() / 2);
    }
    m_ui.main->setGeometry(0, 0, width(), height());
}

void WindowSelectWidget::selectNextThumb()
{
    if (m_cycle.empty()) {
        return;
    }
    m_cycle.push_back(m_cycle.front());
    m_cycle.pop_front();
    makeCurrent(m_cycle.front());
}

void WindowSelectWidget::slotSelectThumb(WindowThumbWidget* thumb)
{
    if (thumb != nullptr && thumb != m_currentThumb) {
        makeCurrent(thumb);
    }
}

void WindowSelectWidget::slotSelectThumb(int index)
{
    if (index < 0 || index >= static_cast<int>(m_thumbs.size())) {
        return;
    }
    WindowThumbWidget* thumb = m_thumbs[static_cast<std::size_t>(index)];
    // Asked of the model at the time of the key, so a session lost since construction is not
    // picked.
    if (!m_model->isConnected(index)) {
        return;
    }
    makeCurrent(thumb);
    rotateCycleTo(thumb);
}

void WindowSelectWidget::slotThumbReady(WindowThumbWidget* thumb)
{
    if (thumb != nullptr) {
        thumb->show();
    }
}

void WindowSelectWidget::reportCurrent()
{
    // Callers check that there is a current thumbnail. Nothing may follow the emit, since the
    // owner deletes the picker on it.
    emit signalWindowSelected(m_model->view(m_currentThumb->index()));
}

void WindowSelectWidget::keyReleaseEvent(QKeyEvent* event)
{
    // Without a thumbnail to move to or confirm, keys do nothing.
    if (m_currentThumb == nullptr) {
        event->ignore();
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        selectNextThumb();
    } else if (key >= Qt::Key_1 && key <= Qt::Key_0 + m_numViews && key <= Qt::Key_9) {
        // With four views the digits 1 to 4 land here as indexes 0 to 3; 5 falls through to the
        // branch that confirms.
        slotSelectThumb(key - Qt::Key_1);
    } else {
        reportCurrent();
    }
}

void WindowSelectWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    if (m_currentThumb != nullptr) {
        reportCurrent();
    }
}

} // namespace Receiver
