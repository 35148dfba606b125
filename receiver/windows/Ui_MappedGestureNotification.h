#pragma once

#include <QCoreApplication>
#include <QWidget>

// The gesture icon's form: a half-transparent black 80 x 40 rectangle of fixed width with the
// gesture's picture centred and not repeated.
class Ui_MappedGestureNotification {
public:
    QWidget* gestureIcon = nullptr;

    void setupUi(QWidget* form)
    {
        if (form->objectName().isEmpty()) {
            form->setObjectName(QStringLiteral("MappedGestureNotification"));
        }
        form->resize(80, 40);
        form->setMinimumSize(QSize(80, 0));
        form->setMaximumSize(QSize(80, 16777215));
        form->setStyleSheet(QStringLiteral(
            "#gestureIcon {  background-color:rgba(0,0,0,127); background-image:url(:gestures/3-tap-white); "
            "background-repeat:no-repeat;  background-position:center; }"));
        gestureIcon = new QWidget(form);
        gestureIcon->setObjectName(QStringLiteral("gestureIcon"));
        gestureIcon->setGeometry(QRect(0, 0, 80, 40));
        // A plain widget paints its style-sheet background only when asked to.
        gestureIcon->setAttribute(Qt::WA_StyledBackground, true);
        retranslateUi(form);
    }

    void retranslateUi(QWidget* form)
    {
        form->setWindowTitle(QCoreApplication::translate("MappedGestureNotification", "Form"));
    }
};
