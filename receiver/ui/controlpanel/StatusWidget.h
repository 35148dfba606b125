#pragma once

#include "receiver/ui/controlpanel/ZqStatusEvent.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <string>

class QTimer;

namespace Receiver {

class ZqMainUI;

// The control panel's status line: turns the stream of status events into one line of text in a
// label of the panel. Each text is shown for one tick of the status cycle; a text of work in
// progress stays (shown again each tick) until another text is queued behind it; when the queue
// runs dry the last text fades into the panel's background and is cleared, and the panel's busy
// indicator goes off. The widget itself is never shown. The label is watched: once it is gone the
// texts still pass through the queue and nothing is drawn. The panel (not owned) outlives it. UI
// thread only.
class StatusWidget : public QWidget {
    Q_OBJECT
public:
    // The status cycle's intervals in milliseconds and the number of fade steps.
    struct Timing {
        int showMs = 2500;
        int fadeStepMs = 20;
        int pauseAfterFadeMs = 2000;
        int fadeSteps = 30;
    };
    // The intervals of status lines made from now on; tests shorten them.
    static void setTiming(const Timing& timing);
    static Timing timing();

    StatusWidget(ZqMainUI* panel, QLabel* label);
    ~StatusWidget() override;

    // Queues a copy of the event, in place of any queued text that gives way (ZqStatusEvent);
    // outside a fade the line moves to a pending label first and the next text shows at once.
    void addStatusMessage(const ZqStatusEvent* event);
    // Moves the line to label, at once or, during a fade, with the next status text.
    void setStatusLabel(QLabel* label);
    void setLocation(const QPoint& point);
    // The panel's busy indicator on or off.
    void setBusy();
    void setReady();

    QLabel* statusLabel() const { return m_statusLabel.data(); }
    bool isFading() const { return m_fading; }
    int queuedMessages() const { return static_cast<int>(m_queue.size()); }
    bool isTicking() const;

public slots:
    void slotUpdateStatus();
    void slotUpdateFade();

private:
    struct Message {
        std::string text;
        StatusMessageType type;
        bool givesWay;
    };

    void checkStatusLabel();
    void startFade();
    void restartTimer(const char* slot, int interval);
    void adoptLabel(QLabel* label);

    QTimer* m_updateTimer;
    QLabel* m_pendingLabel = nullptr;
    QPointer<QLabel> m_statusLabel;
    QFont m_statusFont;
    ZqMainUI* m_panel;
    bool m_fading = false;
    QColor m_fadeColor;
    QColor m_targetColor;
    QColor m_fadeStepColor;
    int m_fadeStep = 0;
    int m_fadeSteps;
    Timing m_timing;
    // The label's own palette, given back when a text follows a fade.
    QPalette m_labelPalette;
    std::deque<Message> m_queue;
};

} // namespace Receiver
