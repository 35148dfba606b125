/*
 * Shows queued status texts on a label and fades the last one out. A single timer drives two
 * phases: slotUpdateStatus draws the front of the queue, and once the queue is empty but text
 * remains, startFade hands the timer to slotUpdateFade, which hands it back after its last step.
 * While m_fading is set, new messages and a new label only wait. A non-final text stays queued
 * until another follows, so it never fades by itself.
 */
#include "StatusWidget.h"

#include "ZqMainUI.h"

#include "utilities/Log/LogStream.h"

#include <QTimer>

#include <algorithm>

namespace Receiver {

namespace {

// A function-local static, created on first use and shared by all status widgets.
StatusWidget::Timing& currentTiming()
{
    static StatusWidget::Timing timing;
    return timing;
}

} // namespace

void StatusWidget::setTiming(const Timing& timing)
{
    currentTiming() = timing;
}

StatusWidget::Timing StatusWidget::timing()
{
    return currentTiming();
}

StatusWidget::StatusWidget(ZqMainUI* panel, QLabel* label)
    : QWidget(nullptr), m_updateTimer(new QTimer(this)),
      m_statusFont(QStringLiteral("Helvetica"), 10, QFont::Normal, true), m_panel(panel), m_timing(currentTiming())
{
    // startFade divides by this count, so zero or a negative setting becomes a single step.
    m_fadeSteps = m_timing.fadeSteps > 0 ? m_timing.fadeSteps : 1;
    adoptLabel(label);
    if (m_statusLabel) {
        m_statusLabel->show();
    }
    if (panel != nullptr) {
        // The fade ends near the panel's background colour, so the text seems to dissolve into it.
        m_targetColor = panel->palette().brush(panel->palette().currentColorGroup(), panel->backgroundRole()).color();
    } else {
        m_targetColor = palette().color(QPalette::Window);
    }
    restartTimer(SLOT(slotUpdateStatus()), m_timing.showMs);
}

StatusWidget::~StatusWidget() = default;

bool StatusWidget::isTicking() const
{
    return m_updateTimer->isActive();
}

void StatusWidget::adoptLabel(QLabel* label)
{
    m_statusLabel = label;
    if (label != nullptr) {
        // Status lines carry host names from senders and connection files; markup in them is text.
        label->setTextFormat(Qt::PlainText);
        label->setFont(m_statusFont);
        m_labelPalette = label->palette();
    }
}

void StatusWidget::restartTimer(const char* slot, int interval)
{
    // Drops the previous slot first; otherwise both phases would run on every timeout.
    m_updateTimer->disconnect();
    m_updateTimer->stop();
    connect(m_updateTimer, SIGNAL(timeout()), this, slot);
    m_updateTimer->start(interval);
}

void StatusWidget::addStatusMessage(const ZqStatusEvent* event)
{
    if (event == nullptr) {
        return;
    }
    // A text that gives way is final, so one still queued has not been shown yet: the later text
    // says what is now the case.
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), [](const Message& queued) { return queued.givesWay; }),
                  m_queue.end());
    m_queue.push_back({event->getStatus(), event->getStatusMessageType(), event->givesWay()});
    // The message is already queued; the status timer started at the end of the fade will pick it
    // up.
    if (m_fading) {
        return;
    }
    checkStatusLabel();
    // The timer stands still once the line is empty, so a new message has to wake it.
    if (!m_updateTimer->isActive()) {
        m_updateTimer->start(m_timing.showMs);
    }
    slotUpdateStatus();
}

void StatusWidget::setStatusLabel(QLabel* label)
{
    // During a fade the swap is put off until a later message arrives outside one.
    m_pendingLabel = label;
    if (!m_fading) {
        checkStatusLabel();
    }
}

void StatusWidget::setLocation(const QPoint& point)
{
    if (m_statusLabel) {
        m_statusLabel->move(point);
    }
}

void StatusWidget::setBusy()
{
    if (m_panel != nullptr) {
        m_panel->showPreloader(true);
    }
}

void StatusWidget::setReady()
{
    if (m_panel != nullptr) {
        m_panel->showPreloader(false);
    }
}

void StatusWidget::checkStatusLabel()
{
    if (m_pendingLabel == nullptr) {
        return;
    }
    // The visible text moves along to the new label, so the line does not go blank in the swap.
    if (m_statusLabel) {
        m_pendingLabel->setText(m_statusLabel->text());
        m_statusLabel->clear();
    }
    adoptLabel(m_pendingLabel);
    m_pendingLabel = nullptr;
}

void StatusWidget::slotUpdateStatus()
{
    if (m_queue.empty()) {
        if (m_statusLabel && !m_statusLabel->text().isEmpty()) {
            startFade();
        } else {
            m_updateTimer->stop();
        }
        return;
    }
    const Message message = m_queue.front();
    if (m_statusLabel) {
        // The fade leaves its last colour in the label's palette; a new text is drawn as normal.
        m_statusLabel->setPalette(m_labelPalette);
        m_statusLabel->setAutoFillBackground(true);
        const QString text = QString::fromStdString(message.text);
        if (text != m_statusLabel->text()) {
            LOG_DEBUG("StatusWidget - status line: \"" << message.text << "\"");
        }
        m_statusLabel->setText(text);
    }
    // A final text leaves the queue at once but stays on the label until the next tick. A
    // non-final one leaves only when something waits behind it: with A showing, the arrival of B
    // redraws A and removes it, and B appears on the next timeout.
    if (message.type == STATUS_FINAL) {
        m_queue.pop_front();
        setReady();
    } else if (m_queue.size() > 1) {
        m_queue.pop_front();
    }
}

void StatusWidget::startFade()
{
    m_fading = true;
    m_fadeColor = QColor(0, 0, 0, 255);
    // Whole-number division: a target of 255 in 10 steps adds 25 each time and ends at 250, just
    // short of the target.
    const int red = m_targetColor.red() / m_fadeSteps;
    const int green = m_targetColor.green() / m_fadeSteps;
    const int blue = m_targetColor.blue() / m_fadeSteps;
    m_fadeStepColor = QColor(red, green, blue);
    m_fadeStep = 0;
    restartTimer(SLOT(slotUpdateFade()), m_timing.fadeStepMs);
}

void StatusWidget::slotUpdateFade()
{
    if (m_fadeStepColor.isValid()) {
        m_fadeColor.setRgb(qMin(255, m_fadeColor.red() + m_fadeStepColor.red()),
                           qMin(255, m_fadeColor.green() + m_fadeStepColor.green()),
                           qMin(255, m_fadeColor.blue() + m_fadeStepColor.blue()), 255);
    }
    if (m_statusLabel) {
        QPalette faded = palette();
        faded.setBrush(QPalette::All, m_statusLabel->foregroundRole(), QBrush(m_fadeColor, Qt::SolidPattern));
        m_statusLabel->setPalette(faded);
    }
    if (++m_fadeStep < m_fadeSteps) {
        return;
    }
    // Messages queued during the fade wait for this pause before the first of them is drawn.
    restartTimer(SLOT(slotUpdateStatus()), m_timing.pauseAfterFadeMs);
    m_fading = false;
    if (m_statusLabel) {
        m_statusLabel->clear();
    }
    setReady();
}

} // namespace Receiver
