#pragma once

#include "Ui_WindowThumb.h"

#include <QPixmap>
#include <QWidget>

#include <memory>

class QPainter;

namespace Utilities {
class Bitmap;
}

namespace Receiver {

class ThumbBuilderThread;

// One thumbnail of the window picker: the session's picture (built on a thread of its own, which
// starts with the widget), its number and the sender's name. Hidden by the picker until the
// picture is ready. A thumbnail whose session was not connected when the picker was built shows
// "Disconnected" and cannot be pressed. UI thread, except the builder.
class WindowThumbWidget : public QWidget {
    Q_OBJECT
public:
    WindowThumbWidget(int index, std::shared_ptr<Utilities::Bitmap> picture, QString title, QWidget* parent,
                      const char* name = nullptr);
    ~WindowThumbWidget() override;

    int index() const { return m_index; }
    bool isConnected() const { return m_connected; }
    void setConnected(bool connected) { m_connected = connected; }
    bool isReady() const { return m_ready; }
    bool isHighlighted() const { return m_highlighted; }
    const QPixmap& picture() const { return m_picture; }
    void highlight(bool on);

    // The size of the pictures of the pickers made from now on (process-wide, UI thread).
    static void setThumbSize(int width, int height);
    static int ThumbWidth;
    static int ThumbHeight;
    // How long a thumbnail that goes waits for its builder; one still busy then finishes on its
    // own and deletes itself. Tests shorten it.
    static int BuilderWaitMs;

signals:
    void signalSelectThumb(WindowThumbWidget* thumb);
    void signalThumbReady(WindowThumbWidget* thumb);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    void drawNormal(QPainter& painter);
    void drawHighlighted(QPainter& painter);
    void drawDisconnected(QPainter& painter);
    void drawNumberID(QPainter& painter);

    ThumbBuilderThread* m_builder = nullptr;
    int m_index;
    bool m_pressed = false;
    bool m_highlighted = false;
    bool m_connected = false;
    bool m_ready = false;
    QPixmap m_picture;
    Ui_WindowThumb m_ui;
};

} // namespace Receiver
