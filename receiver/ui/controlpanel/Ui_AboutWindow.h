#pragma once

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

// The about page: a side menu of three buttons (About, License, Privacy) beside a stack of three
// text pages. Members by object name; no logic. setupUi builds the form on the widget it is given,
// retranslateUi sets the texts in the context "AboutWindow". UI thread only.
class Ui_AboutWindow {
public:
    QGridLayout* gridLayout_7;
    QHBoxLayout* horizontalLayout;
    QWidget* menu;
    QGridLayout* gridLayout_2;
    QScrollArea* scrollArea;
    QWidget* scrollAreaWidgetContents;
    QGridLayout* gridLayout;
    QVBoxLayout* verticalLayout_2;
    QPushButton* aboutButton0;
    QPushButton* aboutButton1;
    QPushButton* aboutButton2;
    QWidget* menuSpacer;
    QVBoxLayout* verticalLayout_5;
    QStackedWidget* aboutPages;
    QWidget* page;
    QVBoxLayout* verticalLayout;
    QScrollArea* scrollArea_2;
    QTextBrowser* aboutTextEdit;
    QWidget* page_2;
    QVBoxLayout* verticalLayout_3;
    QScrollArea* scrollArea_3;
    QTextBrowser* licenseTextEdit;
    QWidget* page_3;
    QVBoxLayout* verticalLayout_4;
    QScrollArea* privacyPageScrollArea;
    QTextBrowser* privacyTextEdit;

    void setupUi(QWidget* AboutWindow);
    void retranslateUi(QWidget* AboutWindow);
};

namespace Ui {
class AboutWindow : public Ui_AboutWindow {};
} // namespace Ui
