/*
 * Shows one session in the picker and hands clicks on it back as a signal. The constructor fills
 * the form and starts the builder thread; when the builder's event arrives, customEvent turns its
 * image into a pixmap, marks the widget ready and signals the picker. From then on paintEvent
 * draws the picture or the disconnected label, depending on the flags, below the number and frame
 * that child widgets draw on top. The destructor abandons the builder before waiting for it.
 */
#include "WindowThumbWidget.h"

#include "ThumbBuilderDone.h"
#include "ThumbBuilderThread.h"

#include "utilities/Log/LogStream.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

// The kit's application bundle, which holds the frame images; registering it again does nothing.
int qInitResources_Application();

namespace Receiver {

int WindowThumbWidget::ThumbWidth = 180;
int WindowThumbWidget::ThumbHeight = 180;
int WindowThumbWidget::BuilderWaitMs = 2000;

namespace {

QGraphicsDropShadowEffect* dropShadow(QObject* parent)
{
    auto* shadow = new QGraphicsDropShadowEffect(parent);
    shadow->setBlurRadius(10);
    shadow->setOffset(1, 1);
    return shadow;
}

} // namespace

WindowThumbWidget::WindowThumbWidget(int index, std::shared_ptr<Utilities::Bitmap> picture, QString title,
                                     QWidget* parent, const char*)
    : QWidget(parent), m_index(index)
{
    qInitResources_Application();
    m_ui.setupUi(this);
    // The sender names its windows; their markup is shown as text.
    m_ui.title->setTextFormat(Qt::PlainText);
    m_ui.title->setText(title);
    m_ui.id->setText(QString::number(index + 1));
    m_ui.id->setGraphicsEffect(dropShadow(m_ui.id));
    resize(m_ui.verticalLayoutWidget->size());
    setFocusPolicy(Qt::NoFocus);
    m_builder = new ThumbBuilderThread(this, std::move(picture));
    m_builder->start(QThread::InheritPriority);
}

WindowThumbWidget::~WindowThumbWidget()
{
    m_builder->abandon();
    if (m_builder->wait(static_cast<unsigned long>(BuilderWaitMs))) {
        delete m_builder;
        return;
    }
    LOG_WARN("WindowThumbWidget: the builder of thumbnail " << m_index << " is still busy; it ends on its own");
    // Nothing is posted to this widget any more; the thread object goes once it has finished.
    ThumbBuilderThread* builder = m_builder;
    // The thread may finish between the timeout and this connect, and its signal is then missed;
    // the check after it covers that. A deleteLater still queued is dropped with the object.
    QObject::connect(builder, &QThread::finished, builder, &QObject::deleteLater);
    if (builder->isFinished()) {
        delete builder;
    }
}

void WindowThumbWidget::setThumbSize(int width, int height)
{
    ThumbWidth = width;
    ThumbHeight = height;
}

void WindowThumbWidget::highlight(bool on)
{
    m_highlighted = on;
    m_ui.thumb->setEnabled(on);
    update();
}

void WindowThumbWidget::customEvent(QEvent* event)
{
    if (event->type() != static_cast<QEvent::Type>(ThumbBuilderDone::_eventId)) {
        QWidget::customEvent(event);
        return;
    }
    event->accept();
    // Done here because a QPixmap belongs to the UI thread; the builder delivers a QImage.
    m_picture = QPixmap::fromImage(m_builder->takeImage());
    // Set before the signal, as the picker shows the widget in its slot and paintEvent draws
    // nothing until then.
    m_ready = true;
    update();
    emit signalThumbReady(this);
}

void WindowThumbWidget::paintEvent(QPaintEvent*)
{
    if (!m_ready) {
        return;
    }
    QPainter painter(this);
    if (!m_connected) {
        drawDisconnected(painter);
    } else if (m_highlighted) {
        drawHighlighted(painter);
    } else {
        drawNormal(painter);
    }
    drawNumberID(painter);
}

void WindowThumbWidget::drawNormal(QPainter& painter)
{
    // With a width of 180 the black runs from x = 2 to 185 and a picture of that width from 5 to
    // 184, which leaves a border of 3 pixels on the left and 1 on the right.
    painter.fillRect(QRect(QPoint(2, 2), QPoint(ThumbWidth + 5, ThumbHeight + 5)), Qt::black);
    painter.drawPixmap(5, 5, m_picture);
}

void WindowThumbWidget::drawHighlighted(QPainter& painter)
{
    painter.drawPixmap(5, 5, m_picture);
}

void WindowThumbWidget::drawDisconnected(QPainter& painter)
{
    QLabel label(tr("Disconnected"));
    label.setStyleSheet(QStringLiteral("color:red; background-color:black;"));
    label.setFont(QFont(QStringLiteral("Helvetica"), 16, QFont::Bold));
    label.setAlignment(Qt::AlignCenter);
    label.resize(ThumbWidth + 4, ThumbHeight + 4);
    painter.drawPixmap(2, 2, label.grab());
}

void WindowThumbWidget::drawNumberID(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 150));
    // Centred at x = 95, behind the digit of the label.
    painter.drawEllipse(QRect(45, 20, 100, 100));
}

void WindowThumbWidget::mousePressEvent(QMouseEvent* event)
{
    if (!m_connected) {
        event->ignore();
        return;
    }
    m_pressed = true;
}

void WindowThumbWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Also taken by the second release of a double click, since only a plain press sets the flag.
    if (!m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    emit signalSelectThumb(this);
}

void WindowThumbWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Passed on to the picker, which confirms; the click before it has already made a connected
    // thumbnail current.
    event->ignore();
}

} // namespace Receiver
