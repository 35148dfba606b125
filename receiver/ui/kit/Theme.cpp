#include "receiver/ui/kit/Theme.h"

namespace Information {
const QString SOFTWARE_NAME;
namespace DisplayViewWindow {
const QString RECEIVER_NAME = QStringLiteral("Arvenic Farlume Receiver");
} // namespace DisplayViewWindow
} // namespace Information

namespace Theme {
namespace Components {
namespace Message {
const QString WARNING_TITLE = QStringLiteral("Warning");
const QString INFORMATION_TITLE = QStringLiteral("Information");
const QString CRITICAL_TITLE = QStringLiteral("Critical");
const QString DEFAULT_TITLE = QStringLiteral("Critical");
const QString DEFAULT_MESSAGE = Information::SOFTWARE_NAME;
const QString WARNING_ICON = QStringLiteral("QLabel{background-image:url(:/icons/warning)}");
const QString INFORMATION_ICON = QStringLiteral("QLabel{background-image:url(:/icons/information)}");
const QString CRITICAL_ICON = QStringLiteral("QLabel{background-image:url(:/icons/critical)}");
const QString CONFIRMATION_ICON = QStringLiteral("QLabel{background-image:url(:/icons/confirmation)}");
const QString DEFAULT_ICON = QStringLiteral("QLabel{background-image:url(:/icons/forbidden)}");
} // namespace Message
} // namespace Components

namespace Resources {
const QString Tavix_ICON = QStringLiteral(":/icons/window-icon");
const QString PRELOADER = QStringLiteral(":/icons/preloader");
} // namespace Resources

namespace StyleSheet {
namespace HeaderWidget {
const QString NORMAL = QStringLiteral(
    "QWidget#header{border-radius:4px; border-bottom-right-radius:0px; border-bottom-left-radius:0px; border: 0px "
    "solid #535353; border-bottom-width:0px; background-color:#3F3F3F;}");
const QString MAXIMIZED =
    QStringLiteral("QWidget#header{ border-image:url();   border-radius:0px; border-width: 0px; background:#3F3F3F;}");
const QString MAXIMIZE_PB = QStringLiteral("QWidget#maximizePB{background-image:url(:/buttons/header-maximize);}");
const QString RESTORE_PB = QStringLiteral("QWidget#maximizePB{background-image:url(:/buttons/header-restore);}");
} // namespace HeaderWidget
namespace ScrollAreaWidget {
const QString NORMAL = QStringLiteral(
    "QWidget#scrollArea{ border-image:url(:/backgrounds/scrollarea-border);border-width:0px 12px 0px 12px;}");
const QString MAXIMIZED = QStringLiteral("QWidget#scrollArea{ border-image:url();border-width:0px;}");
} // namespace ScrollAreaWidget

QString fontFamily()
{
    return QStringLiteral("DejaVu Sans");
}

QString kit()
{
    // Sprites of the header buttons and the scroll arrows hold four states in a 2 x 2 grid; the
    // rules below only move the background over them.
    static const QString sheet = QStringLiteral(
        "*{font-family:\"%1\"; color:#3F3F3F; font-size:14px; background:transparent;}\n"
        "QWidget#bodyBackground{border-image:url(:backgrounds/body-bg) 20 20 20 20; border-width:20px;}\n"
        "QMenu{background:#FFF;}\n"
        "QTextEdit{background:transparent; border:0px;}\n"
        "QPushButton{border-image:url(:buttons/button) 8 8 8 8; border-width:8px; color:#FFF;}\n"
        "QPushButton:hover{border-image:url(:buttons/button-hover) 8 8 8 8;}\n"
        "QPushButton:pressed, QPushButton:checked{border-image:url(:buttons/button-pressed) 8 8 8 8;}\n"
        "QPushButton:!enabled{border-image:url(:buttons/primary-button-disabled) 8 8 8 8;}\n"
        "QPushButton[css=\"primary\"]{border-image:url(:buttons/primary-button) 8 8 8 8; border-width:8px; "
        "padding-left:15px; padding-right:15px; color:#FFF;}\n"
        "QPushButton[css=\"primary\"]:!enabled{border-image:url(:buttons/primary-button-disabled) 8 8 8 8;}\n"
        "QPushButton[css=\"primary\"]:hover, QPushButton[css=\"primary\"]:focus"
        "{border-image:url(:buttons/primary-button-hover) 8 8 8 8;}\n"
        "QPushButton[css=\"primary\"]:pressed{border-image:url(:buttons/primary-button-pressed) 8 8 8 8;}\n"
        "QPushButton[css=\"rounded-close\"]{border-image:url(:buttons/rounded-close) 10 10 10 10; border-width:10px;}\n"
        "QPushButton[css=\"rounded-close\"]:hover{border-image:url(:buttons/rounded-close-hover) 10 10 10 10;}\n"
        "QPushButton[css=\"rounded-close\"]:pressed{border-image:url(:buttons/rounded-close-pressed) 10 10 10 10;}\n"
        "QPushButton[css=\"side-menu\"]{min-width:150px; max-width:150px; text-align:left; padding:15px; "
        "background:#F5F7F9; color:#3F3F3F; border-image:url(:buttons/side-navigation) 0 20 0 0; "
        "border-width:0px 20px 0px 0px;}\n"
        "QPushButton[css=\"side-menu\"]:checked{background:#495D71; color:#FFF; "
        "border-image:url(:buttons/side-navigation-checked) 0 20 0 0;}\n"
        "QPushButton[css=\"side-menu\"]:!checked:hover{border-image:url(:buttons/side-navigation-hover) 0 20 0 0;}\n"
        "QPushButton[css=\"info-icon\"]{border-image:url(:buttons/transparent-button); image:url(:icons/about);}\n"
        "QPushButton[css=\"info-icon\"]:pressed, QPushButton[css=\"info-icon\"]:checked, "
        "QPushButton[css=\"info-icon\"]:hover{image:url(:icons/about-active);}\n"
        "QCheckBox{spacing:5px; margin:3px; font-size:15px;}\n"
        "QCheckBox::indicator{width:18px; height:18px; image:none; background-image:url(:buttons/checkbox); "
        "background-position:top left;}\n"
        "QCheckBox::indicator:checked{background-position:top right;}\n"
        "QCheckBox::indicator:checked:disabled{background-position:bottom left;}\n"
        "QCheckBox::indicator:unchecked:disabled{background-position:bottom right;}\n"
        "QCheckBox:checked{color:#000;}\n"
        "QLabel[css=\"H1\"]{color:#3A83E6; font-size:14px; font-weight:bold;}\n"
        "QLabel[css=\"H2\"]{color:#3A83E6; font-size:12px;}\n"
        "QLabel[css=\"description\"]{font-size:14px;}\n"
        "QScrollBar:vertical{width:17px; margin:22px 0px 22px 0px; "
        "border-image:url(:/backgrounds/scrollbar);}\n"
        "QScrollBar:horizontal{height:17px; margin:0px 22px 0px 22px; "
        "border-image:url(:/backgrounds/h-scrollbar);}\n"
        "QScrollBar::handle:vertical{min-height:40px; border-image:url(:/buttons/v-handler) 6 6 6 6; "
        "border-width:6px;}\n"
        "QScrollBar::handle:horizontal{min-width:40px; border-image:url(:/buttons/h-handler) 6 6 6 6; "
        "border-width:6px;}\n"
        "QScrollBar::add-line, QScrollBar::sub-line{width:22px; height:22px; subcontrol-origin:margin;}\n"
        "QScrollBar::add-line:hover, QScrollBar::sub-line:hover{background-image:url(:/buttons/scroll-button);}\n"
        "QScrollBar::sub-line:vertical{subcontrol-position:top;}\n"
        "QScrollBar::add-line:vertical{subcontrol-position:bottom;}\n"
        "QScrollBar::sub-line:horizontal{subcontrol-position:left;}\n"
        "QScrollBar::add-line:horizontal{subcontrol-position:right;}\n"
        "QScrollBar::up-arrow{width:17px; height:17px; background-image:url(:/icons/up-arrow); "
        "background-position:top left;}\n"
        "QScrollBar::down-arrow{width:17px; height:17px; background-image:url(:/icons/down-arrow); "
        "background-position:top left;}\n"
        "QScrollBar::left-arrow{width:17px; height:17px; background-image:url(:/icons/left-arrow); "
        "background-position:top left;}\n"
        "QScrollBar::right-arrow{width:17px; height:17px; background-image:url(:/icons/right-arrow); "
        "background-position:top left;}\n"
        "QScrollBar::up-arrow:hover, QScrollBar::down-arrow:hover{background-position:bottom left;}\n"
        "QScrollBar::left-arrow:hover, QScrollBar::right-arrow:hover{background-position:top right;}\n"
        "QScrollBar::add-page, QScrollBar::sub-page{background:none;}\n"
        "QWidget#header{border-image:url(:backgrounds/header-bg) 5 5 0 5; border-width:5px 5px 0px 5px;}\n"
        "QWidget#header QPushButton{border-image:url(); background-position:top left;}\n"
        "QWidget#header QPushButton:!enabled{background-position:bottom right;}\n"
        "QWidget#header QPushButton:checked, QWidget#header QPushButton:pressed{background-position:bottom left;}\n"
        "QWidget#header QPushButton:hover{background-position:top right;}\n"
        "QPushButton#minimizePB{background-image:url(:/buttons/header-minimize);}\n"
        "QPushButton#closePB{background-image:url(:/buttons/header-close);}\n"
        "QPushButton#maximizePB{background-image:url(:/buttons/header-maximize);}\n"
        "QScrollArea#scrollArea{border:0px; background:transparent;}\n"
        "QLabel[css=\"modal-title\"]{color:#404040; font-size:14px; padding-left:20px;}\n"
        "QWidget#header[css=\"modal-header\"]{background:transparent; border-image:url();}\n"
        "QPushButton#closePB[css=\"modal-close\"]{background-image:url(:/buttons/close-modal);}\n"
        "QPushButton#closePB[css=\"collapse-modal\"]{image:url(:/buttons/collapse-modal); background:none; "
        "border:0px; border-image:url(); min-width:31px; max-width:31px; min-height:18px; max-height:18px;}\n"
        "QPushButton#closePB[css=\"collapse-modal\"]:hover{image:url(:/buttons/collapse-modal-hover);}\n"
        "QPushButton#closePB[css=\"collapse-modal\"]:pressed, QPushButton#closePB[css=\"collapse-modal\"]:checked"
        "{image:url(:/buttons/collapse-modal-pressed);}\n");
    return sheet.arg(fontFamily());
}
} // namespace StyleSheet

} // namespace Theme
