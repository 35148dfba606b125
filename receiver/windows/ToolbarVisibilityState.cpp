/*
 * Drives one direction of the toolbar's slide. onEntry() either finishes now, slides now or waits
 * and then slides, and each path ends in transitionFinished, on which the state machine moves on.
 * Leaving the state early cancels the timer and the animation, so no late signal follows.
 */
#include "ToolbarVisibilityState.h"

#include "IToolbar.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"

#include <QPropertyAnimation>
#include <QTimer>

namespace Receiver {

namespace {

unsigned readDelay(const std::string& key, unsigned fallback)
{
    unsigned value = fallback;
    try {
        Cxx::Internal::fromString<unsigned int>()(value, PropertiesGlobalAccessor::Properties()->getPropertyValue(key));
    } catch (const std::exception& error) {
        LOG_WARN("Toolbar: " << key << " is not a number (" << error.what() << "); using " << fallback);
        // The failed conversion may have changed value, so the fallback is put back.
        value = fallback;
    }
    return value;
}

} // namespace

ToolbarVisibilityState::ToolbarVisibilityState(IToolbar* toolbar, VisibilityMode mode, QState* parent)
    : QState(parent), m_toolbar(toolbar), m_mode(mode), m_animation(new QPropertyAnimation(toolbar, "pos", this)),
      m_timer(new QTimer(this))
{
    m_animation->setDuration(static_cast<int>(readDelay("Ui.Toolbar.AnimationDuration", 300)));
    // Called from the constructor, so an override in a derived class doesn't run here.
    setupTimerInterval();
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ToolbarVisibilityState::slotWaitingFinished);
    connect(m_animation, &QPropertyAnimation::finished, this, &ToolbarVisibilityState::transitionFinished);
}

void ToolbarVisibilityState::setupTimerInterval()
{
    m_timer->setInterval(m_mode == Hidden ? static_cast<int>(readDelay("Ui.Toolbar.HideDelay", 800))
                                          : static_cast<int>(readDelay("Ui.Toolbar.ShowDelay", 600)));
}

int ToolbarVisibilityState::targetY() const
{
    return m_mode == Visible ? 0 : -m_toolbar->height();
}

int ToolbarVisibilityState::delayMs() const
{
    return m_timer->interval();
}

bool ToolbarVisibilityState::isAlreadyInVisibilityState()
{
    return m_toolbar->y() == targetY();
}

bool ToolbarVisibilityState::inPartialVisibilityState()
{
    // With a height of 40, y = -15 is partial for both modes and slides without delay. Fully shown
    // (0) before hiding, or fully hidden (-40) before showing, isn't partial and waits.
    return m_mode == Hidden ? m_toolbar->y() < 0 : m_toolbar->y() != -m_toolbar->height();
}

void ToolbarVisibilityState::onEntry(QEvent* event)
{
    QState::onEntry(event);
    if (isAlreadyInVisibilityState()) {
        emit transitionFinished();
    } else if (inPartialVisibilityState()) {
        slotWaitingFinished();
    } else {
        m_timer->start();
    }
}

void ToolbarVisibilityState::onExit(QEvent* event)
{
    m_timer->stop();
    // stop() doesn't emit finished, so an interrupted slide reports no transitionFinished.
    m_animation->stop();
    QState::onExit(event);
}

void ToolbarVisibilityState::slotWaitingFinished()
{
    // No start value: the slide starts from wherever the toolbar is.
    m_animation->setEndValue(QPoint(m_toolbar->x(), targetY()));
    m_animation->start();
}

} // namespace Receiver
