#pragma once

#include "receiver/ui/kit/Ui_TavixMainWindow.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>

class TavixMainHeader;
class QCloseEvent;

// The styled top-level window of the kit: the system title bar reduced to a close button, a body
// image, a scroll area holding the owner's content (getCentralWidget) and the kit style sheet,
// which gives everything inside the kit's look. The built-in header row is collapsed to zero
// height, so the size operations below, which count the header in, act on the plain size. The
// window is dragged by its top 81 pixels and deletes itself when closed: owners must not use it
// after windowDestroyed(). Made without parent; UI thread only.
class TavixMainWindow : public QMainWindow, public Ui::TavixMainWindow {
    Q_OBJECT
public:
    // The kinds of chrome setType chooses; the no-close kind hides the close button.
    enum MessageType { MESSAGE_NO_CLOSE = 0, MESSAGE_DEFAULT = 1 };

    // The largest widget size Qt accepts.
    static constexpr int MAX_SIZE = 16777215;
    // Presses at most this far from the top start a drag.
    static constexpr int DRAG_AREA_HEIGHT = 81;
    // The width of the bands along the edges that classify a press.
    static constexpr int EDGE_BAND = 7;
    // The header's share of a modal window's height when a header is shown.
    static constexpr int MODAL_HEADER_HEIGHT = 74;

    TavixMainWindow();
    ~TavixMainWindow() override;

    void setTitle(const QString& title);
    // Application-modal (true) or not modal (false).
    void setModal(bool modal);
    bool isModal() const { return m_modal; }
    void setDragAllowed(bool allowed) { m_dragAllowed = allowed; }
    void setCloseAvailable(bool available) { m_closeAvailable = available; }
    bool isDragging() const { return m_dragging; }

    // Shows and activates the window, then emits onShow().
    void show();

    // Sizes that count the header's current height (zero in the plain window) and the height of a
    // menu bar drawn inside the window (none for a native one) in, so that they are the sizes of
    // the content; maxima are capped at MAX_SIZE.
    void resize(int width, int height);
    void resize(const QSize& size);
    void setMinimumSize(int width, int height);
    void setMinimumSize(const QSize& size);
    void setFixedSize(const QSize& size);
    void setFixedSize(int width, int height);
    void setMaximumSize(const QSize& size);
    void setMaximumHeight(int height);
    void setMaximumWidth(int width);
    static int adjustToMaximumValue(int value);
    // The height a menu bar takes inside the window: 0 without one, or when it is native.
    int menuBarHeight() const;

    void setWindowFlags(Qt::WindowFlags flags);

    // Chrome.
    virtual void setType(MessageType type);
    virtual void showMinimizeAndCloseButtons();
    virtual void showCloseButton();
    virtual void showCloseButtonAndPutWindowOnTop();
    virtual void prepareTitlebar();
    void hideCustomMinimizeAndMaximizeButtons();
    void showCustomCloseButton();
    void showCustomMinimizeButton();
    void showCustomMaximizeButton();
    void hideAllChromeButtons();
    int getChromeButtonsWidth() const;

    // Header row.
    void hideHeader();
    void setHeader(QWidget* holder);
    void removeHeader();
    QWidget* getCentralWidget() const;
    TavixMainHeader* mainHeader() const { return m_header; }

    void setModalAppearance();
    void removeBorders();
    void addBorders();
    void setupWindowProperties();
    void enableX11WmBypass(bool bypass);

    // The content's place in a window of that size: below an in-window menu bar.
    QRect calculateVerticalLayoutGeometry(int width, int height) const;
    int calculateScrollAreaHeight(int height) const;

    // The press classification of a position in window coordinates: 1 top-left, 2 top,
    // 3 top-right, 4 right, 5 bottom-right, 6 bottom, 7 bottom-left, 8 left, 0 elsewhere.
    int resizeType(const QPoint& position) const;
    bool isLeftPosition(const QPoint& position) const;
    bool isRightPosition(const QPoint& position) const;
    bool isTopPosition(const QPoint& position) const;
    bool isBottomPosition(const QPoint& position) const;
    // Whether a press there starts a drag: the top area left of the visible chrome buttons.
    bool isValidPressPosition(const QPoint& position) const;

signals:
    void windowClosed(QCloseEvent* event);
    void canceled();
    void onShow();
    void windowDestroyed();

public slots:
    virtual void onMinimizeButton();
    virtual void onCloseButton();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

    int headerHeight() const;
    int chromeHeight() const;

private:
    void preparePlainTitlebar();

    QWidget* m_content;
    TavixMainHeader* m_header;
    bool m_modal = false;
    bool m_dragAllowed = true;
    QPointer<QWidget> m_headerHolder;
    bool m_dragging = false;
    QPoint m_lastPosition{-1, -1};
    int m_pressZone = 0;
    bool m_closeAvailable = true;
};
