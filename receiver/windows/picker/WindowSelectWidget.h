#pragma once

#include "Ui_WindowSelect.h"

#include <QFrame>

#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace Receiver {

class DisplayView;
class IWindowPickerModel;
class WindowThumbWidget;

// The window picker: a frameless window in the middle of the screen under the pointer with one
// thumbnail per session (a grid of at most 3 x 3). Tab moves the highlight along the sessions that
// were connected when it was built, the digits 1 to 9 and a click pick a thumbnail, any other key
// or a double click confirms: signalWindowSelected then names the view (null for none). A picker
// without a thumbnail to confirm ignores the keys. The owner deletes the picker on that signal.
// UI thread.
class WindowSelectWidget : public QFrame {
    Q_OBJECT
public:
    WindowSelectWidget(std::unique_ptr<IWindowPickerModel> model, QWidget* parent, const char* name = nullptr);
    ~WindowSelectWidget() override;

    struct Layout {
        int rows;
        int columns;
    };
    // Rows and columns for n views; {0, 0} above nine.
    static Layout thumbLayout(int views);
    // The base aspect of a size: its ratio, or for a ratio of 1.8 or more the ratio divided by the
    // smallest whole number that brings it to 1.8 or less.
    static float guessBaseAspect(int width, int height);
    // The thumbnail size for a view's widget size, from the current process-wide size.
    static QSize thumbSizeFor(QSize viewSize);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    QSize thumbSize() const { return QSize(m_thumbWidth, m_thumbHeight); }
    const std::vector<WindowThumbWidget*>& thumbs() const { return m_thumbs; }
    WindowThumbWidget* currentThumb() const { return m_currentThumb; }
    QWidget* panel() const { return m_ui.main; }

signals:
    void signalWindowSelected(DisplayView* view);

public slots:
    void slotSelectThumb(WindowThumbWidget* thumb);
    void slotSelectThumb(int index);
    void slotThumbReady(WindowThumbWidget* thumb);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    void initWidget();
    void selectThumbLayout();
    void selectThumbSize();
    void selectInitialThumb();
    void selectInitialPosition();
    void selectNextThumb();

private:
    void placeThumbs();
    void rotateCycleTo(WindowThumbWidget* thumb);
    void makeCurrent(WindowThumbWidget* thumb);
    void reportCurrent();

    std::unique_ptr<IWindowPickerModel> m_model;
    int m_numViews = 0;
    std::vector<WindowThumbWidget*> m_thumbs;
    std::deque<WindowThumbWidget*> m_cycle;
    WindowThumbWidget* m_currentThumb = nullptr;
    int m_thumbWidth = -1;
    int m_thumbHeight = 0;
    int m_maxThumbWidth = 0;
    int m_maxThumbHeight = 0;
    float m_baseAspect = 1.0f;
    int m_rows = 0;
    int m_columns = 0;
    Ui_WindowSelect m_ui;
};

} // namespace Receiver
