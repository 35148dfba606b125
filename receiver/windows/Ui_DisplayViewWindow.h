/*
 * Builds the display window's widgets in one call of setupUi(), which must run before the pointers
 * are used. The scroll area gets a placeholder widget, which keeps its own size inside it, so the
 * scroll bars appear when the content is larger than the view. The window owns what is built here,
 * directly or through the layout and the scroll area.
 */
#pragma once

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QScrollArea>
#include <QSpacerItem>
#include <QWidget>

// The display window's form: a scroll area filling the window (its widget is replaced by the
// display view) above a spacer, with the scroll bars' style sheet.
class Ui_DisplayViewWindow {
public:
    QGridLayout* gridLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    // Created without a parent and owned by the scroll area from setWidget() on. Setting another
    // widget there deletes this one, so the pointer must not be used after that.
    QWidget* UNUSED_scrollAreaWidgetContents = nullptr;
    QSpacerItem* verticalSpacer = nullptr;

    void setupUi(QWidget* window)
    {
        window->setObjectName(QStringLiteral("DisplayViewWindow"));
        window->setMouseTracking(true);
        QFont font;
        font.setFamily(QStringLiteral("Sans Serif"));
        font.setPointSize(1);
        font.setItalic(false);
        window->setFont(font);
        gridLayout = new QGridLayout(window);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setContentsMargins(0, 0, 0, 0);
        scrollArea = new QScrollArea(window);
        scrollArea->setObjectName(QStringLiteral("scrollArea"));
        scrollArea->setAutoFillBackground(true);
        // Mouse tracking is set per widget, so the window, the scroll area and the placeholder
        // each need it to get moves with no button pressed.
        scrollArea->setMouseTracking(true);
        scrollArea->setFrameShape(QFrame::NoFrame);
        scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scrollArea->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        scrollArea->setStyleSheet(styleSheet());
        UNUSED_scrollAreaWidgetContents = new QWidget();
        UNUSED_scrollAreaWidgetContents->setObjectName(QStringLiteral("UNUSED_scrollAreaWidgetContents"));
        UNUSED_scrollAreaWidgetContents->setMouseTracking(true);
        scrollArea->setWidget(UNUSED_scrollAreaWidgetContents);
        // Spans rows 0 and 1, so it shares row 1 with the spacer added below; the spacer's
        // expanding policy lets that row grow.
        gridLayout->addWidget(scrollArea, 0, 0, 2, 3);
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        gridLayout->addItem(verticalSpacer, 1, 0, 1, 3);
        retranslateUi(window);
    }

    void retranslateUi(QWidget* window)
    {
        window->setWindowTitle(QCoreApplication::translate("DisplayViewWindow", "Widget"));
    }

private:
    // The last two rules match on a dynamic property named css, which moves the vertical bar's top
    // down by 84 or 22 pixels. A style sheet isn't evaluated again when a property changes, so the
    // bar must be restyled after setting it.
    static QString styleSheet()
    {
        return QStringLiteral(
            "QScrollBar:vertical { width: 22px; background: #404040; border-image: url(:/backgrounds/scrollbar); }\n"
            "QScrollBar:horizontal { height: 22px; background: #404040; "
            "border-image: url(:/backgrounds/h-scrollbar); }\n"
            "QScrollBar::handle:vertical { min-height: 40px; border-image: url(:/buttons/v-handler-dark) 6 6 6 6; "
            "border-width: 6px; }\n"
            "QScrollBar::handle:horizontal { min-width: 40px; border-image: url(:/buttons/h-handler-dark) 6 6 6 6; "
            "border-width: 6px; }\n"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 17px; height: 16px; "
            "border-image: url(:/buttons/scroll-button-dark); }\n"
            "QScrollBar::up-arrow { image: url(:/icons/up-arrow-dark); }\n"
            "QScrollBar::down-arrow { image: url(:/icons/down-arrow); }\n"
            "QScrollBar::left-arrow { image: url(:/icons/left-arrow-dark); }\n"
            "QScrollBar::right-arrow { image: url(:/icons/right-arrow-dark); }\n"
            "QScrollBar[css=\"scrollbar-bordeless-pinned\"]:vertical { margin-top: 84px; }\n"
            "QScrollBar[css=\"scrollbar-bordeless-unpinned\"]:vertical { margin-top: 22px; }\n");
    }
};
