#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Test support: what a person would find broken in a shown window's layout. Main thread only.
namespace KitTesting {

// One description for each text that does not fit its label or button (a line cut short, wrapped
// lines below the label's height) and for each button that reaches past its window or past a
// widget that holds it; empty when every text is whole and every button inside. Hidden widgets,
// widgets of which nothing is on the screen and labels that show a picture are not looked at.
QStringList layoutFaults(const QWidget* window);

// Whether the widget, rendered as it is shown, holds more than one colour: an icon area that
// shows nothing is one flat colour.
bool showsSomething(QWidget* widget);

} // namespace KitTesting
