/*
 * Creates the toolbar's widgets, names them and styles them. setupUi() fills one horizontal row
 * from left to right, so the order of its calls is the order on screen, and the helpers append to
 * layouts that must already exist. The object names tie the parts together: the style sheet
 * selects the buttons by them, so a renamed button loses its icon unless its rule is renamed too.
 * The frame or its child widgets own the widgets, and this struct just points to them.
 */
#pragma once

#include "receiver/windows/ToolbarMoveButton.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

// The session toolbar's form: one row of buttons, the transport status and the two figures, the
// window-mode and scaling groups, and the minimise and close buttons.
class Ui_Toolbar {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    Receiver::ToolbarMoveButton* toolbarMovePB = nullptr;
    // More than decoration: Toolbar::mousePressEvent() takes a press left of this line as the
    // start of a slide, so the move handle must stay before it in the row.
    QLabel* separatorToolbarMove = nullptr;
    QPushButton* pinUnpinPB = nullptr;
    QWidget* statsWidget = nullptr;
    QHBoxLayout* statsLayout = nullptr;
    QPushButton* swiftlanePB = nullptr;
    QLabel* bandwidthLabel = nullptr;
    QLabel* fpsLabel = nullptr;
    QPushButton* virtualMousePB = nullptr;
    QPushButton* virtualKeyboardPB = nullptr;
    QHBoxLayout* windowModeLayout = nullptr;
    QHBoxLayout* fullscreenLayout = nullptr;
    QPushButton* windowedPB = nullptr;
    QPushButton* borderlessPB = nullptr;
    QPushButton* fullScreenPB = nullptr;
    // Exclusive, so checking one mode button unchecks the others. None is checked after setupUi();
    // once one is, a click on it can't uncheck it.
    QButtonGroup* fullscreenBG = nullptr;
    QHBoxLayout* scaleLayout = nullptr;
    QHBoxLayout* scalingLayout = nullptr;
    QPushButton* scaleOffPB = nullptr;
    QPushButton* scalePB = nullptr;
    QButtonGroup* scaleBG = nullptr;
    QPushButton* setupModePB = nullptr;
    QPushButton* ctrlAltDelPB = nullptr;
    QPushButton* settingsPB = nullptr;
    QLabel* separatorMinimizeAndClose = nullptr;
    QPushButton* minimizePB = nullptr;
    QPushButton* closePB = nullptr;

    void setupUi(QFrame* frame)
    {
        frame->setObjectName(QStringLiteral("Toolbar"));
        frame->setMinimumSize(800, 40);
        frame->setMaximumSize(800, 600);
        frame->setFrameShape(QFrame::NoFrame);
        frame->setFrameShadow(QFrame::Plain);
        // Set before the children exist; they pick it up as they are added to the frame.
        frame->setStyleSheet(styleSheet());
        verticalLayout = new QVBoxLayout(frame);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(2);
        // Keeps the frame at the layout's size hint. Hidden widgets don't count in it, so hiding
        // buttons makes the toolbar narrower, and Toolbar::resizeEvent() reports the new size.
        verticalLayout->setSizeConstraint(QLayout::SetFixedSize);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(2);
        horizontalLayout->setContentsMargins(4, 4, 4, 4);
        verticalLayout->addLayout(horizontalLayout);

        toolbarMovePB = new Receiver::ToolbarMoveButton(frame);
        place(toolbarMovePB, "toolbarMovePB", 15, 20, false);
        separatorToolbarMove = label(frame, "separatorToolbarMove", 1, 20);
        pinUnpinPB = button(frame, "pinUnpinPB", 40, 25, true);

        statsWidget = new QWidget(frame);
        statsWidget->setObjectName(QStringLiteral("statsWidget"));
        statsWidget->setFixedHeight(30);
        // Installed as the widget's layout here because figure() finds it through
        // parent->layout().
        statsLayout = new QHBoxLayout(statsWidget);
        statsLayout->setContentsMargins(5, 0, 5, 0);
        statsLayout->setSpacing(0);
        swiftlanePB = new QPushButton(statsWidget);
        swiftlanePB->setObjectName(QStringLiteral("swiftlanePB"));
        swiftlanePB->setFixedSize(25, 25);
        swiftlanePB->setFocusPolicy(Qt::NoFocus);
        statsLayout->addWidget(swiftlanePB);
        bandwidthLabel = figure(statsWidget, "bandwidthLabel", 67);
        fpsLabel = figure(statsWidget, "fpsLabel", 49);
        horizontalLayout->addWidget(statsWidget);

        virtualMousePB = button(frame, "virtualMousePB", 25, 25, true);
        virtualKeyboardPB = button(frame, "virtualKeyboardPB", 25, 25, true);

        windowModeLayout = new QHBoxLayout();
        windowModeLayout->setObjectName(QStringLiteral("windowModeLayout"));
        fullscreenLayout = new QHBoxLayout();
        fullscreenLayout->setObjectName(QStringLiteral("fullscreenLayout"));
        windowModeLayout->addLayout(fullscreenLayout);
        // Inserted before its buttons are made, which fixes the group's place in the row;
        // grouped() then fills the nested layout without touching the row.
        horizontalLayout->addLayout(windowModeLayout);
        windowedPB = grouped(frame, fullscreenLayout, "windowedPB");
        borderlessPB = grouped(frame, fullscreenLayout, "borderlessPB");
        fullScreenPB = grouped(frame, fullscreenLayout, "fullScreenPB");
        fullscreenBG = new QButtonGroup(frame);
        fullscreenBG->setObjectName(QStringLiteral("fullscreenBG"));
        fullscreenBG->setExclusive(true);
        for (QPushButton* b : {windowedPB, borderlessPB, fullScreenPB}) {
            fullscreenBG->addButton(b);
        }

        scaleLayout = new QHBoxLayout();
        scaleLayout->setObjectName(QStringLiteral("scaleLayout"));
        scalingLayout = new QHBoxLayout();
        scalingLayout->setObjectName(QStringLiteral("scalingLayout"));
        scaleLayout->addLayout(scalingLayout);
        horizontalLayout->addLayout(scaleLayout);
        scaleOffPB = grouped(frame, scalingLayout, "scaleOffPB");
        scalePB = grouped(frame, scalingLayout, "scalePB");
        // The group handles just the checked state; position comes from the layout. Toolbar's
        // constructor checks scaleOffPB, so the pair starts with a choice made.
        scaleBG = new QButtonGroup(frame);
        scaleBG->setObjectName(QStringLiteral("scaleBG"));
        scaleBG->setExclusive(true);
        scaleBG->addButton(scaleOffPB);
        scaleBG->addButton(scalePB);

        setupModePB = button(frame, "setupModePB", 25, 25, true);
        ctrlAltDelPB = button(frame, "ctrlAltDelPB", 25, 25, false);
        settingsPB = button(frame, "settingsPB", 25, 25, false);
        separatorMinimizeAndClose = label(frame, "separatorMinimizeAndClose", 1, 20);
        minimizePB = button(frame, "minimizePB", 25, 20, true);
        // Loosens the fixed size set by button(): the height may now shrink from 20 to 15 while
        // the width stays 25.
        minimizePB->setMinimumSize(25, 15);
        closePB = button(frame, "closePB", 25, 20, false);
        retranslateUi(frame);
    }

    // Needs every widget it names, so it runs last in setupUi(). Calling it again, say after a
    // language change, also resets the two figures to their zero texts until setBandwidth() and
    // setNumUpdates() are next called, and puts back the form's tooltips.
    void retranslateUi(QFrame* frame)
    {
        const auto tr = [](const char* text) { return QCoreApplication::translate("Toolbar", text); };
        frame->setWindowTitle(tr("Frame"));
        toolbarMovePB->setToolTip(tr("Press and hold to move the toolbar horizontally"));
        pinUnpinPB->setToolTip(tr("Pin/unpin toolbar"));
        bandwidthLabel->setToolTip(tr("Bandwidth usage"));
        bandwidthLabel->setText(tr("0 kbit/s"));
        fpsLabel->setToolTip(tr("Frames per second"));
        fpsLabel->setText(tr("0 fps"));
        virtualMousePB->setToolTip(tr("Enables/disables virtual mouse mode"));
        virtualKeyboardPB->setToolTip(tr("Displays the virtual keyboard"));
        windowedPB->setToolTip(tr("Enter bordered mode"));
        borderlessPB->setToolTip(tr("Enter a borderless mode that spans the size of the senders screens"));
        fullScreenPB->setToolTip(tr("Enter full screen"));
        scaleOffPB->setToolTip(tr("Enter 1:1 Pixel Mode"));
        scalePB->setToolTip(tr("Enter scaled Pixel Mode"));
        setupModePB->setToolTip(tr("Toggle Setup Mode"));
        ctrlAltDelPB->setToolTip(tr("Send Ctrl-Alt-Del key sequence to Sender"));
        settingsPB->setToolTip(tr("Show settings window"));
        minimizePB->setToolTip(tr("Minimize"));
        closePB->setToolTip(tr("Disconnect"));
    }

private:
    // Shared setup for buttons that sit directly in the row, including the move handle, which is
    // no plain QPushButton and so can't come from button(). horizontalLayout must exist before the
    // first call.
    void place(QPushButton* b, const char* name, int w, int h, bool checkable)
    {
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(w, h);
        b->setCheckable(checkable);
        // A click on the toolbar then doesn't take the keyboard focus from the widget that has it.
        b->setFocusPolicy(Qt::NoFocus);
        horizontalLayout->addWidget(b);
    }
    QPushButton* button(QFrame* frame, const char* name, int w, int h, bool checkable)
    {
        auto* b = new QPushButton(frame);
        place(b, name, w, h, checkable);
        return b;
    }
    // Like button(), but adds to the given layout and is always checkable, as the exclusive groups
    // need.
    QPushButton* grouped(QFrame* frame, QHBoxLayout* layout, const char* name)
    {
        auto* b = new QPushButton(frame);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(25, 25);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
        return b;
    }
    QLabel* label(QFrame* frame, const char* name, int w, int h)
    {
        auto* l = new QLabel(frame);
        l->setObjectName(QLatin1String(name));
        l->setFixedSize(w, h);
        horizontalLayout->addWidget(l);
        return l;
    }
    static QLabel* figure(QWidget* parent, const char* name, int w)
    {
        auto* l = new QLabel(parent);
        l->setObjectName(QLatin1String(name));
        l->setFixedSize(w, 20);
        // With the fixed width, a changing number keeps its right edge and doesn't shift the rest
        // of the row.
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        parent->layout()->addWidget(l);
        return l;
    }
    // Builds one button's icon rules from the image's base name: icon("windowedPB", "windowed",
    // true) gives windowed, windowed-hover, windowed-active and windowed-disabled. The order
    // matters, since the later of equally specific rules wins: a checked button under the pointer
    // shows -active rather than -hover. Each image used needs its variants among the resources.
    static QString icon(const char* button, const char* image, bool disabled)
    {
        QString rules =
            QStringLiteral("QPushButton#%1 { image: url(:/icons/%2); }\n"
                           "QPushButton#%1:hover { image: url(:/icons/%2-hover); }\n"
                           "QPushButton#%1:pressed, QPushButton#%1:checked { image: url(:/icons/%2-active); }\n")
                .arg(QLatin1String(button), QLatin1String(image));
        // Comes last so that it beats the checked rule: a button both checked and disabled shows
        // the -disabled image.
        if (disabled) {
            rules += QStringLiteral("QPushButton#%1:disabled { image: url(:/icons/%2-disabled); }\n")
                         .arg(QLatin1String(button), QLatin1String(image));
        }
        return rules;
    }
    // The general QPushButton rule clears the background, and the rules by object name add the
    // images. The pin button has its own two rules because it swaps between two pictures instead
    // of using the -hover and -active variants.
    static QString styleSheet()
    {
        QString sheet = QStringLiteral(
            "QFrame#Toolbar { background: white; border: 1px solid #CCCCCC; }\n"
            "QPushButton { background: transparent; border-image: url(:/buttons/empty); }\n"
            "QLabel#bandwidthLabel, QLabel#fpsLabel { background: transparent; border: none; font-size: 14px; "
            "color: #767676; font-family: \"Sans Serif\"; }\n"
            "QWidget#statsWidget { background: white; border: 1px solid silver; border-radius: 2px; }\n"
            "QPushButton#pinUnpinPB { image: url(:/icons/unpin); }\n"
            "QPushButton#pinUnpinPB:checked { image: url(:/icons/pin); }\n");
        sheet += icon("toolbarMovePB", "toolbar-move", false);
        sheet += icon("virtualMousePB", "mouse", false);
        sheet += icon("virtualKeyboardPB", "keyboard", false);
        // The five buttons passed true are the mode and scaling ones, which Toolbar disables when
        // the setting isn't mutable. A further button that can be disabled needs true and a
        // -disabled image.
        sheet += icon("windowedPB", "windowed", true);
        sheet += icon("borderlessPB", "borderless", true);
        sheet += icon("fullScreenPB", "fullscreen", true);
        sheet += icon("scaleOffPB", "1to1", true);
        sheet += icon("scalePB", "scaling", true);
        sheet += icon("setupModePB", "setup", false);
        sheet += icon("ctrlAltDelPB", "ctr", false);
        sheet += icon("settingsPB", "settings", false);
        sheet += icon("minimizePB", "toolbar-minimize", false);
        sheet += icon("closePB", "toolbar-close", false);
        return sheet;
    }
};
