#pragma once

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace Ui {

// The framed window's form. Its widgets are direct children of the window, above the central
// widget that the window makes first, so they take the mouse before it; the window places them by
// hand on every resize. Object names are the style sheet's selectors.
class TavixMainWindow {
public:
    QWidget* bodyBackground = nullptr;
    QWidget* verticalLayoutWidget = nullptr;
    QVBoxLayout* mainVLayout = nullptr;
    QWidget* header = nullptr;
    QWidget* headerLayoutWidget = nullptr;
    QHBoxLayout* headerLayout = nullptr;
    QWidget* headerWidget = nullptr;
    QPushButton* minimizePB = nullptr;
    QPushButton* maximizePB = nullptr;
    QPushButton* closePB = nullptr;
    QWidget* scrollAreaContainer = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;

    void setupUi(QMainWindow* window, const QString& styleSheet)
    {
        window->setObjectName(QStringLiteral("TavixMainWindow"));
        window->resize(800, 590);
        window->setMinimumSize(220, 230);
        window->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        window->setMouseTracking(true);
        window->setStyleSheet(styleSheet);

        bodyBackground = new QWidget(window);
        bodyBackground->setObjectName(QStringLiteral("bodyBackground"));
        bodyBackground->setGeometry(0, 0, 800, 590);
        bodyBackground->setAttribute(Qt::WA_StyledBackground);
        bodyBackground->lower();

        verticalLayoutWidget = new QWidget(window);
        verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
        verticalLayoutWidget->setGeometry(0, 0, 800, 590);
        mainVLayout = new QVBoxLayout(verticalLayoutWidget);
        mainVLayout->setObjectName(QStringLiteral("mainVLayout"));
        mainVLayout->setSpacing(0);
        mainVLayout->setContentsMargins(0, 0, 0, 0);

        header = new QWidget(verticalLayoutWidget);
        header->setObjectName(QStringLiteral("header"));
        header->setFixedHeight(45);
        header->setAttribute(Qt::WA_StyledBackground);
        headerLayoutWidget = new QWidget(header);
        headerLayoutWidget->setObjectName(QStringLiteral("headerLayoutWidget"));
        headerLayoutWidget->setGeometry(0, 0, 780, 47);
        headerLayout = new QHBoxLayout(headerLayoutWidget);
        headerLayout->setObjectName(QStringLiteral("headerLayout"));
        headerLayout->setSpacing(0);
        headerLayout->setContentsMargins(5, 0, 1, 0);
        headerWidget = new QWidget(headerLayoutWidget);
        headerWidget->setObjectName(QStringLiteral("headerWidget"));
        headerWidget->setMinimumSize(300, 45);
        headerWidget->setFixedHeight(45);
        headerLayout->addWidget(headerWidget);
        minimizePB = chromeButton(headerLayoutWidget, "minimizePB");
        minimizePB->setAutoRepeat(true);
        maximizePB = chromeButton(headerLayoutWidget, "maximizePB");
        maximizePB->setEnabled(false);
        closePB = chromeButton(headerLayoutWidget, "closePB");
        mainVLayout->addWidget(header);

        scrollAreaContainer = new QWidget(verticalLayoutWidget);
        scrollAreaContainer->setObjectName(QStringLiteral("scrollAreaContainer"));
        scrollArea = new QScrollArea(scrollAreaContainer);
        scrollArea->setObjectName(QStringLiteral("scrollArea"));
        scrollArea->setGeometry(0, 0, 780, 521);
        scrollArea->setFocusPolicy(Qt::NoFocus);
        scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scrollArea->setWidgetResizable(true);
        scrollAreaWidgetContents = new QWidget();
        scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
        scrollArea->setWidget(scrollAreaWidgetContents);
        mainVLayout->addWidget(scrollAreaContainer);

        for (QWidget* widget : window->findChildren<QWidget*>())
            widget->setMouseTracking(true);
        retranslateUi(window);
    }

    void retranslateUi(QMainWindow* window)
    {
        window->setWindowTitle(QCoreApplication::translate("TavixMainWindow", "Widget"));
        minimizePB->setToolTip(QCoreApplication::translate("TavixMainWindow", "Minimize"));
        maximizePB->setToolTip(QCoreApplication::translate("TavixMainWindow", "Maximize"));
        closePB->setToolTip(QCoreApplication::translate("TavixMainWindow", "Close"));
    }

private:
    QPushButton* chromeButton(QWidget* parent, const char* name)
    {
        auto* button = new QPushButton(parent);
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedSize(45, 45);
        button->setFocusPolicy(Qt::NoFocus);
        headerLayout->addWidget(button);
        return button;
    }
};

} // namespace Ui
