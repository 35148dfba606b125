/*
 * Builds the about form's widget tree and connects its slots by object name. setupUi creates the
 * widgets and layouts, partly through the two helpers, then has retranslateUi set the texts, which
 * needs the buttons to exist. The number in a button's name equals the index of its page in the
 * stack, and button 0 and page 0 start out selected. Switching pages on a click and filling the
 * text browsers is left to the code that uses the form. Qt parents own what is created here, so
 * nothing is deleted by hand.
 */
#include "Ui_AboutWindow.h"

#include "ControlPanelStyle.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSpacerItem>

namespace {

// Auto-exclusive buttons form a group with their siblings, so the menu buttons must share one
// parent for a click on one to release the others.
QPushButton* menuButton(QWidget* parent, int number)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("aboutButton%1").arg(number));
    button->setMaximumHeight(50);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    return button;
}

// One text page: the page, its layout, a scroll area and the text browser inside it, all without
// margins or spacing.
QTextBrowser* textPage(QStackedWidget* stack, QWidget*& page, QVBoxLayout*& layout, QScrollArea*& area,
                       const char* pageName, const char* layoutName, const char* areaName, const char* textName)
{
    // The page has no parent until addWidget on the stack takes it over below; the scroll area
    // takes over the text browser in the same way.
    page = new QWidget;
    page->setObjectName(QString::fromLatin1(pageName));
    layout = new QVBoxLayout(page);
    layout->setObjectName(QString::fromLatin1(layoutName));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    area = new QScrollArea(page);
    area->setObjectName(QString::fromLatin1(areaName));
    area->setWidgetResizable(true);
    auto* text = new QTextBrowser;
    text->setObjectName(QString::fromLatin1(textName));
    area->setWidget(text);
    layout->addWidget(area);
    stack->addWidget(page);
    return text;
}

} // namespace

void Ui_AboutWindow::setupUi(QWidget* AboutWindow)
{
    // A name the caller has already given is kept, since style rules and lookups may depend on it.
    if (AboutWindow->objectName().isEmpty()) {
        AboutWindow->setObjectName(QStringLiteral("AboutWindow"));
    }
    AboutWindow->resize(795, 373);
    AboutWindow->setStyleSheet(ControlPanelStyle::about());
    gridLayout_7 = new QGridLayout(AboutWindow);
    gridLayout_7->setObjectName(QStringLiteral("gridLayout_7"));
    gridLayout_7->setContentsMargins(0, 0, 0, 0);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);

    menu = new QWidget(AboutWindow);
    menu->setObjectName(QStringLiteral("menu"));
    menu->setMinimumSize(QSize(200, 360));
    gridLayout_2 = new QGridLayout(menu);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    scrollArea = new QScrollArea(menu);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setMinimumWidth(200);
    // Right-to-left layout puts the vertical scroll bar on the left of the menu.
    scrollArea->setLayoutDirection(Qt::RightToLeft);
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = new QWidget;
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    gridLayout = new QGridLayout(scrollAreaWidgetContents);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    // Only the left margin becomes 0; the other three are read back first because
    // setContentsMargins sets all four.
    const QMargins margins = verticalLayout_2->contentsMargins();
    verticalLayout_2->setContentsMargins(0, margins.top(), margins.right(), margins.bottom());
    aboutButton0 = menuButton(scrollAreaWidgetContents, 0);
    aboutButton0->setChecked(true);
    aboutButton1 = menuButton(scrollAreaWidgetContents, 1);
    aboutButton2 = menuButton(scrollAreaWidgetContents, 2);
    verticalLayout_2->addWidget(aboutButton0);
    verticalLayout_2->addWidget(aboutButton1);
    verticalLayout_2->addWidget(aboutButton2);
    // Takes the height left under the buttons, so they stay together at the top.
    menuSpacer = new QWidget(scrollAreaWidgetContents);
    menuSpacer->setObjectName(QStringLiteral("menuSpacer"));
    menuSpacer->setFixedWidth(200);
    menuSpacer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    verticalLayout_2->addWidget(menuSpacer);
    gridLayout->addLayout(verticalLayout_2, 0, 0, 1, 1);
    scrollArea->setWidget(scrollAreaWidgetContents);
    gridLayout_2->addWidget(scrollArea, 0, 0, 1, 1);
    horizontalLayout->addWidget(menu);

    verticalLayout_5 = new QVBoxLayout;
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    verticalLayout_5->setContentsMargins(5, verticalLayout_5->contentsMargins().top(), 5, 0);
    aboutPages = new QStackedWidget(AboutWindow);
    aboutPages->setObjectName(QStringLiteral("aboutPages"));
    aboutPages->setStyleSheet(QStringLiteral("background:#FFF;"));
    // The order of these three calls sets the stack indices: about 0, license 1, privacy 2,
    // matching aboutButton0 to aboutButton2.
    aboutTextEdit = textPage(aboutPages, page, verticalLayout, scrollArea_2, "page", "verticalLayout", "scrollArea_2",
                             "aboutTextEdit");
    licenseTextEdit = textPage(aboutPages, page_2, verticalLayout_3, scrollArea_3, "page_2", "verticalLayout_3",
                               "scrollArea_3", "licenseTextEdit");
    privacyTextEdit = textPage(aboutPages, page_3, verticalLayout_4, privacyPageScrollArea, "page_3",
                               "verticalLayout_4", "privacyPageScrollArea", "privacyTextEdit");
    verticalLayout_5->addWidget(aboutPages);
    verticalLayout_5->addItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Fixed));
    horizontalLayout->addLayout(verticalLayout_5);
    gridLayout_7->addLayout(horizontalLayout, 0, 0, 1, 1);

    retranslateUi(AboutWindow);
    aboutPages->setCurrentIndex(0);
    // Connects slots of the form widget named like on_aboutButton1_clicked; it looks children up
    // by object name, so the names must be set before.
    QMetaObject::connectSlotsByName(AboutWindow);
}

// Can run again after a language change: it replaces the title and button texts and leaves the
// checked button and shown page alone.
void Ui_AboutWindow::retranslateUi(QWidget* AboutWindow)
{
    AboutWindow->setWindowTitle(QCoreApplication::translate("AboutWindow", "Form"));
    aboutButton0->setText(QCoreApplication::translate("AboutWindow", "About"));
    aboutButton1->setText(QCoreApplication::translate("AboutWindow", "License"));
    aboutButton2->setText(QCoreApplication::translate("AboutWindow", "Privacy"));
}
