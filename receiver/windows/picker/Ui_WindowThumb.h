/*
 * Builds the fixed 190 x 180 form of a thumbnail: one container, covering the form, stacks the
 * frame, a stretch of empty space and the title line. setupUi must run before the pointers are
 * used; it gives each widget a parent, so Qt deletes them with the form. The object names matter,
 * because the style sheet picks its rules by them.
 */
#pragma once

#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

// The form of one thumbnail: the frame ("thumb", its image switched by its enabled state) with
// the big number ("id") over it, and the title underneath.
class Ui_WindowThumb {
public:
    QWidget* verticalLayoutWidget = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QWidget* thumb = nullptr;
    QLabel* id = nullptr;
    QLabel* title = nullptr;

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("WindowThumb"));
        form->resize(190, 180);
        form->setStyleSheet(QStringLiteral(
            "QWidget{font-family:Arial;}\n"
            "QWidget#WindowThumb{background:transparent;}\n"
            "QWidget#thumb:!enabled{border-image: url(:buttons/window-thumb-disabled);border-width:8px;}\n"
            "QWidget#thumb:enabled{; border-image: url(:buttons/window-thumb); background-color:rgba(0,0,0,0); "
            "border-width:8px; margin:0px;}\n"
            "QWidget QLabel {color:#404040; font-size:14px; }\n"
            "QWidget#id{font-size:80px; color:#FFF;font-weight:bold;}"));
        verticalLayoutWidget = new QWidget(form);
        verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
        verticalLayoutWidget->setGeometry(0, 0, 190, 180);
        verticalLayout = new QVBoxLayout(verticalLayoutWidget);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        thumb = new QWidget(verticalLayoutWidget);
        thumb->setObjectName(QStringLiteral("thumb"));
        thumb->setMinimumHeight(70);
        // Starts in the disabled look; WindowThumbWidget::highlight enables the frame, and the
        // :enabled rule of the style sheet then swaps its image.
        thumb->setEnabled(false);
        id = new QLabel(thumb);
        id->setObjectName(QStringLiteral("id"));
        // Placed by hand inside the frame, not by the layout. The centred digit falls near x = 95,
        // the middle of the 190 wide form.
        id->setGeometry(0, 20, 191, 101);
        id->setAlignment(Qt::AlignCenter);
        verticalLayout->addWidget(thumb);
        verticalLayout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
        title = new QLabel(verticalLayoutWidget);
        title->setObjectName(QStringLiteral("title"));
        title->setFixedHeight(20);
        title->setAlignment(Qt::AlignCenter);
        verticalLayout->addWidget(title);
    }
};
