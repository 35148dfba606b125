#pragma once

#include <QState>

class QPropertyAnimation;
class QTimer;

namespace Receiver {

class IToolbar;

// One sliding state of the toolbar's visibility machine: on entry it waits its delay, then slides
// the toolbar to its target y (0 when Visible, minus its height when Hidden) from wherever it is;
// a toolbar already there finishes at once, and one caught half-way slides back without waiting.
// The delays and the slide's duration are read once, at construction. UI thread; the animation
// and the timer are its children.
class ToolbarVisibilityState : public QState {
    Q_OBJECT
public:
    enum VisibilityMode { Visible = 0, Hidden = 1 };

    ToolbarVisibilityState(IToolbar* toolbar, VisibilityMode mode, QState* parent = nullptr);

    int targetY() const;
    int delayMs() const;

signals:
    void transitionFinished();

public slots:
    void slotWaitingFinished();

protected:
    void onEntry(QEvent* event) override;
    void onExit(QEvent* event) override;
    virtual void setupTimerInterval();
    virtual bool isAlreadyInVisibilityState();
    virtual bool inPartialVisibilityState();

private:
    IToolbar* m_toolbar;
    VisibilityMode m_mode;
    QPropertyAnimation* m_animation;
    QTimer* m_timer;
};

} // namespace Receiver
