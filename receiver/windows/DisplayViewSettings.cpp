#include "DisplayViewSettings.h"

#include <QCoreApplication>
#include <QCursor>

namespace Receiver {

void Ui_DVSettings::setupUi(QWidget* widget)
{
    widget->setObjectName(QStringLiteral("DVSettings"));
    widget->resize(700, 450);
    widget->setStyleSheet(QStringLiteral(
        "QWidget#DVSettings { background: transparent; }\n"
        "QWidget#bgWidget { border-width: 10px; border-image: url(:background/dv-settings-bg) 10 10 10 10; }\n"
        "QWidget#topLine { border-width: 4px; border-image: url(:background/dv-settings-top-line) 4 4 4 4; }\n"
        "QLineEdit { padding: 4px; border: 1px solid #CACACA; font-size: 14px; font-family: \"Sans Serif\"; "
        "color: #007DBA; }\n"
        "QComboBox QAbstractItemView { font-size: 18px; color: black; background: white; "
        "selection-background-color: #007DBA; selection-color: white; }\n"));
    bgWidget = new QWidget(widget);
    bgWidget->setObjectName(QStringLiteral("bgWidget"));
    bgWidget->setGeometry(0, 0, 700, 450);
    retranslateUi(widget);
}

void Ui_DVSettings::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QCoreApplication::translate("DVSettings", "Form"));
}

DisplayViewSettings::DisplayViewSettings(QWidget* parent) : QWidget(parent)
{
    m_ui.setupUi(this);
}

void DisplayViewSettings::focusInEvent(QFocusEvent* event)
{
    setCursor(Qt::ArrowCursor);
    QWidget::focusInEvent(event);
}

void DisplayViewSettings::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
}

} // namespace Receiver
