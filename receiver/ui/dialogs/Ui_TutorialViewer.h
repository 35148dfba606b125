#pragma once

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

// The slide show's form: the slide scroller, the arrows around the row of navigation discs, and
// the Close button.
class Ui_TutorialViewer {
public:
    QWidget* verticalLayoutWidget = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QScrollArea* slideScroller = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* previousPB = nullptr;
    QWidget* TutorialBreadcrumb = nullptr;
    QWidget* breadcrumbLayoutWidget = nullptr;
    QHBoxLayout* breadcrumbLayout = nullptr;
    QPushButton* breadcrumbModel = nullptr;
    QPushButton* nextPB = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* closeTourPB = nullptr;

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("TutorialViewer"));
        form->setFixedSize(710, 570);
        form->setStyleSheet(QStringLiteral(
            "QScrollArea { border: 0px solid #FFF; }\n"
            "#previousPB, #nextPB{   border: 0px; background-position:top left;  border-image:url(); }\n"
            "#previousPB{ background-image:url(:/buttons/tutorial-arrow-left); }\n"
            "#nextPB{ background-image:url(:/buttons/tutorial-arrow-right);  }\n"
            "#previousPB:hover, #nextPB:hover, #previousPB:pressed, #nextPB:pressed, #previousPB:checked, "
            "#nextPB:checked{   border: 0px; background-position:top right;  border-image:url(); }\n"
            "#previousPB:!enabled, #nextPB:!enabled{   border: 0px; background-position:bottom right;  "
            "border-image:url(); }\n"
            "#TutorialBreadcrumb QPushButton{ background-color:#CCC; border: 0px solid #F0F; border-radius:10px;   "
            "border-image:url();}\n"
            "#TutorialBreadcrumb QPushButton:checked, #TutorialBreadcrumb QPushButton:pressed { "
            "background-color:#0096D6;    border-image:url();}\n"
            "#closeTourPB{ font-weight:bold;}"));
        verticalLayoutWidget = new QWidget(form);
        verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
        verticalLayoutWidget->setGeometry(0, 0, 712, 570);
        verticalLayout = new QVBoxLayout(verticalLayoutWidget);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(20, 5, 20, 0);

        slideScroller = new QScrollArea(verticalLayoutWidget);
        slideScroller->setObjectName(QStringLiteral("slideScroller"));
        slideScroller->setFixedSize(670, 470);
        slideScroller->setFocusPolicy(Qt::NoFocus);
        slideScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        slideScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        slideScroller->setWidgetResizable(true);
        scrollAreaWidgetContents = new QWidget();
        scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
        scrollAreaWidgetContents->setGeometry(0, 0, 670, 470);
        slideScroller->setWidget(scrollAreaWidgetContents);
        verticalLayout->addWidget(slideScroller);

        horizontalLayout = new QHBoxLayout;
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        horizontalLayout->setContentsMargins(-1, 0, -1, 0);
        previousPB = new QPushButton(verticalLayoutWidget);
        previousPB->setObjectName(QStringLiteral("previousPB"));
        previousPB->setFixedSize(40, 40);
        horizontalLayout->addWidget(previousPB);
        TutorialBreadcrumb = new QWidget(verticalLayoutWidget);
        TutorialBreadcrumb->setObjectName(QStringLiteral("TutorialBreadcrumb"));
        TutorialBreadcrumb->setMinimumWidth(590);
        TutorialBreadcrumb->setMaximumWidth(608);
        TutorialBreadcrumb->setMinimumHeight(40);
        breadcrumbLayoutWidget = new QWidget(TutorialBreadcrumb);
        breadcrumbLayoutWidget->setObjectName(QStringLiteral("breadcrumbLayoutWidget"));
        breadcrumbLayoutWidget->setGeometry(0, 0, 590, 40);
        breadcrumbLayout = new QHBoxLayout(breadcrumbLayoutWidget);
        breadcrumbLayout->setObjectName(QStringLiteral("breadcrumbLayout"));
        breadcrumbLayout->setSpacing(15);
        breadcrumbLayout->setContentsMargins(0, 0, 0, 0);
        breadcrumbLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        breadcrumbModel = new QPushButton(breadcrumbLayoutWidget);
        breadcrumbModel->setObjectName(QStringLiteral("breadcrumbModel"));
        breadcrumbModel->setMinimumSize(20, 20);
        breadcrumbModel->setMaximumSize(20, 20);
        breadcrumbModel->setCheckable(true);
        breadcrumbLayout->addWidget(breadcrumbModel);
        breadcrumbLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        horizontalLayout->addWidget(TutorialBreadcrumb);
        nextPB = new QPushButton(verticalLayoutWidget);
        nextPB->setObjectName(QStringLiteral("nextPB"));
        nextPB->setFixedSize(40, 40);
        nextPB->setEnabled(true);
        horizontalLayout->addWidget(nextPB);
        verticalLayout->addLayout(horizontalLayout);

        horizontalLayout_2 = new QHBoxLayout;
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setContentsMargins(-1, 12, -1, -1);
        horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        closeTourPB = new QPushButton(verticalLayoutWidget);
        closeTourPB->setObjectName(QStringLiteral("closeTourPB"));
        closeTourPB->setFixedSize(80, 40);
        horizontalLayout_2->addWidget(closeTourPB);
        verticalLayout->addLayout(horizontalLayout_2);
        retranslateUi(form);
    }

    void retranslateUi(QWidget* form)
    {
        form->setWindowTitle(QCoreApplication::translate("TutorialViewer", "Form"));
        closeTourPB->setText(QCoreApplication::translate("TutorialViewer", "Close"));
    }
};
