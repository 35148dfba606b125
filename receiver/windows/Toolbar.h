#pragma once

#include "receiver/windows/IToolbar.h"
#include "receiver/windows/Ui_Toolbar.h"

#include <QList>
#include <QRect>

class QScreen;
class QStateMachine;
class QState;

namespace Receiver {

class IDisplayViewWindow;
class ToolbarVisibilityState;

// The full session toolbar: a strip of buttons along its display window's top edge that slides in
// and out on its own state machine (Shown, Hiding, Hidden, Showing), can be slid sideways by its
// handle within the window, and reports the user's requests through IToolbar's signals and the
// window's slots. The factory hands out the null toolbar in this system; this one is complete for
// the place that would hand it out. UI thread only; the parent must be the display window, which
// owns the toolbar.
class Toolbar : public IToolbar {
    Q_OBJECT
public:
    explicit Toolbar(QWidget* parent);
    ~Toolbar() override;

    bool isPinned() override;
    bool isMouseOver() override { return m_mouseOver; }
    void show() override;
    void hide() override;
    void setVisibility(bool visible) override;
    void ensureFullyVisible() override;
    void setTavixSwiftlaneStatusActive() override;
    void setTavixSwiftlaneStatusMonitoring() override;
    void setTavixSwiftlaneStatusDisabled() override;
    void setBandwidth(const QString& text) override;
    void setNumUpdates(const QString& text) override;
    void setWindowedButtonIsChecked(bool checked) override;
    void setBorderlessButtonIsChecked(bool checked) override;
    void setFullScreenButtonIsChecked(bool checked) override;
    void setScalingButtonIsChecked(bool checked) override;
    void setMinimizeAndCloseButtonVisibility(bool visible) override;
    void setVirtualKeyboardAndMouseButtonVisibility(bool visible) override;
    void setPinButtonIsChecked(bool checked) override;
    void setSetupModeButtonIsChecked(bool checked) override;
    void setVirtualMouseButtonIsChecked(bool checked) override;
    void moveToDefaultPosition() override;

    // The screen a toolbar of a window at geometry goes on: index into screens, starting from
    // initial (the window's own screen); -1 for none.
    static int chooseScreen(const QRect& window, const QList<QRect>& screens, int initial);
    // x clamped so that a toolbar of width lies within a parent of parentWidth.
    static int clampX(int x, int width, int parentWidth);

    const Ui_Toolbar& form() const { return *m_ui; }
    // The machine's current state by name ("Shown", "Hiding", "Hidden", "Showing").
    QString stateName() const;
    ToolbarVisibilityState* hidingState() const { return m_hiding; }
    ToolbarVisibilityState* showingState() const { return m_showing; }

signals:
    void signalShowToolbar();
    void signalHideToolbar();

public slots:
    void slotEnableWindowModeButtons() override;
    void slotEnableScalingButtons() override;
    void closeDisplayViewWindow() override;
    void enableVirtualKeyboard(bool) override {}

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildStateMachine();
    void connectToWindow();
    void checkModeButton(QPushButton* button, bool checked);
    QScreen* findScreenForBestPosition();

    Ui_Toolbar* m_ui;
    QStateMachine* m_machine;
    IDisplayViewWindow* m_window;
    bool m_mouseOver = false;
    bool m_sliding = false;
    int m_dragOffset = 0;
    QState* m_shown = nullptr;
    ToolbarVisibilityState* m_hiding = nullptr;
    QState* m_hidden = nullptr;
    ToolbarVisibilityState* m_showing = nullptr;
};

} // namespace Receiver
