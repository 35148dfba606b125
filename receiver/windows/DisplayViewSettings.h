#pragma once

#include <QRect>
#include <QWidget>

namespace Receiver {

// The form of the settings panel widget: a 700 x 450 widget with one framed child, bgWidget.
class Ui_DVSettings {
public:
    QWidget* bgWidget = nullptr;
    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

// A small settings panel a display window can carry: a transparent widget with one framed
// container for the controls. Nothing in the program creates it yet. UI thread.
class DisplayViewSettings : public QWidget {
    Q_OBJECT
public:
    explicit DisplayViewSettings(QWidget* parent);

    QWidget* getContainer() const { return m_ui.bgWidget; }
    // Origin 0, 0 and the widget's own size.
    QRect getAvailableGeometry() const { return QRect(0, 0, width(), height()); }

signals:
    void focus(bool);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Ui_DVSettings m_ui;
};

} // namespace Receiver
