/*
 * Composes three Qt style sheets as plain strings, one function per form. Each function starts
 * from a literal whose first rule holds a %1 for the font family, appends shared fragments and its
 * own rules, and fills that marker in the return statement. Fragments therefore pass through the
 * final arg call too, so a percent sign followed by a digit in one of them would be taken for a
 * marker. Where two rules match a widget, the more specific selector wins and, between equals, the
 * later one, so the order of the appended text matters.
 */
#include "ControlPanelStyle.h"

#include "receiver/ui/kit/Theme.h"

namespace ControlPanelStyle {

namespace {

// Shared by options() and about(). The 22px margin at each end holds a 16px line button, which
// subcontrol-origin:margin places there, and leaves 6px before the track. The minimum of 40px
// keeps the handle large enough to grab when the content is long. Its image is cut 6px from each
// edge and drawn with a 6px border, so the corners keep their size while the middle stretches;
// change both numbers together.
const char* const SCROLL_BARS =
    "QScrollBar:vertical{width:17px;margin:22px 0 22px 0;background:transparent;}"
    "QScrollBar::groove:vertical{border-image:url(:/background/scrollbar);}"
    "QScrollBar::handle:vertical{min-height:40px;border-image:url(:/buttons/v-handler) 6 6 6 6;border-width:6px;}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:16px;background:transparent;"
    "subcontrol-origin:margin;}"
    "QScrollBar::add-line:vertical:hover,QScrollBar::sub-line:vertical:hover{"
    "border-image:url(:/buttons/scroll-button);}"
    "QScrollBar::up-arrow:vertical{image:url(:/icons/up-arrow);}"
    "QScrollBar::down-arrow:vertical{image:url(:/icons/down-arrow);}"
    "QScrollBar:horizontal{height:17px;margin:0 22px 0 22px;background:transparent;}"
    "QScrollBar::groove:horizontal{border-image:url(:/background/h-scrollbar);}"
    "QScrollBar::handle:horizontal{min-width:40px;border-image:url(:/buttons/h-handler) 6 6 6 6;border-width:6px;}"
    "QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal{width:16px;background:transparent;"
    "subcontrol-origin:margin;}"
    "QScrollBar::left-arrow:horizontal{image:url(:/icons/left-arrow);}"
    "QScrollBar::right-arrow:horizontal{image:url(:/icons/right-arrow);}";

// Shared by options() and launcher(). The disabled arrow comes last because its selector weighs
// the same as the :on and :focus ones, so position alone decides which image is drawn when both
// states apply.
const char* const COMBO_BOXES =
    "QComboBox{padding:4px;border:1px solid #CACACA;border-radius:0px;font-size:14px;color:#007DBA;height:20px;}"
    "QComboBox::drop-down{width:37px;background:#FFF;border:0px;}"
    "QComboBox::down-arrow{image:url(:icons/dropdown-arrow);}"
    "QComboBox::down-arrow:on,QComboBox::down-arrow:focus{image:url(:icons/dropdown-arrow-hover);}"
    "QComboBox::down-arrow:disabled{image:url(:icons/dropdown-arrow-disabled);}";

} // namespace

// Nothing is cached: each call builds the text again and asks the theme for the font, so a sheet
// already set on a widget keeps the family it was built with.
QString options()
{
    // The universal rule paints every widget white, which is why later rules set a transparent
    // background wherever something behind has to show through.
    QString sheet = QStringLiteral("*{color:#000;background-color:#FFF;font-size:14px;font-family:\"%1\";}"
                                   "QWidget#centralWidget{background:#FFF;}QMenu{background:#FFF;}"
                                   "QScrollArea{border:none;}");
    // The fragments are converted as Latin-1, so their text has to stay within that character set.
    sheet += QLatin1String(SCROLL_BARS);
    // CustomSpinBox is matched by class name, its parts by object name. Two type names in a
    // selector outrank one, so a spin box button at rest drops the image of the general
    // QPushButton rule although that rule is appended later.
    sheet += QStringLiteral("CustomSpinBox #currentValue{font-size:16px;background:#FFF;}"
                            "CustomSpinBox QPushButton{color:#FFF;font-size:16px;background:#0096D6;border-image:none;}"
                            "CustomSpinBox QPushButton:hover{background:#006699;}"
                            "CustomSpinBox QPushButton:pressed{background:#004F75;}"
                            "CustomSpinBox QPushButton:disabled{background:#CCC;}"
                            "CustomSpinBox #background{border:4px solid #DADADA;margin:1px;}");
    sheet += QLatin1String(COMBO_BOXES);
    // Headings are picked by object name: a label in the list is drawn bold at 20px, one that is
    // not keeps the plain 15px, so renaming a label in the form changes its look. For ordinary
    // buttons the states run hover, pressed, disabled; a pressed button is usually hovered as
    // well, and the pressed image shows only because it comes later.
    sheet += QStringLiteral(
        "QLabel{font-size:15px;color:#000;background:transparent;}"
        "QLabel#t00,QLabel#t01,QLabel#t02,QLabel#t03,QLabel#t04,QLabel#t05,QLabel#t06,QLabel#t07,QLabel#t08,"
        "QLabel#t09,QLabel#t10,QLabel#t11,QLabel#t12,QLabel#t13,QLabel#t14,QLabel#t15,QLabel#t16,QLabel#t17,"
        "QLabel#generalLabel,QLabel#tabTitleTL,QLabel#avcLabel,QLabel#swiftlaneLabel,QLabel#usbLabel,"
        "QLabel#displayLabel,QLabel#micLabel{font-weight:bold;font-size:20px;color:#000;}"
        "QLabel#lbTavixSwiftlaneDescription,QLabel#verificationComment,QLabel#displayInfoLabel,"
        "QLabel#lbTavixSwiftlane,QLabel#lbAVC{color:#767676;font-size:14px;}"
        "QCheckBox:disabled,QLabel:disabled,QComboBox:disabled,QSpinBox:disabled{color:#B5B5B5;}"
        "QLineEdit:disabled,QRadioButton:disabled{color:#767676;}"
        "QLineEdit{margin:2px;padding:4px;border:1px solid #CACACA;border-radius:0px;font-size:14px;}"
        "QPushButton{color:#FFF;padding:3px;border-image:url(:buttons/primary-button) 8 8 8 8;border-width:8px;}"
        "QPushButton:hover,QPushButton:focus{border-image:url(:buttons/primary-button-hover) 8 8 8 8;}"
        "QPushButton:pressed{border-image:url(:buttons/primary-button-pressed) 8 8 8 8;}"
        "QPushButton:disabled{border-image:url(:buttons/button-disabled) 8 8 8 8;}"
        "QPushButton#quasiDefaultPushButton{border-image:url(:buttons/button) 8 8 8 8;}"
        "QPushButton#quasiDefaultPushButton:hover,QPushButton#quasiDefaultPushButton:focus{"
        "border-image:url(:buttons/button-hover) 8 8 8 8;}"
        "QPushButton#quasiDefaultPushButton:pressed{border-image:url(:buttons/button-pressed) 8 8 8 8;}"
        "QCheckBox{font-size:15px;margin:3px;spacing:5px;}"
        "QRadioButton{font-size:14px;margin-top:2px;margin-bottom:2px;}"
        "QCheckBox::indicator,QRadioButton::indicator{width:18px;height:18px;}"
        "QSlider::groove:horizontal{border-image:url(:input/slide-background);height:22px;}"
        "QSlider::sub-page:horizontal{background:#007DBA;height:7px;margin:9px 0 9px 0;}"
        "QSlider::sub-page:horizontal:disabled{background:#DDD;}"
        "QSlider::handle:horizontal{image:url(:/input/slide-handle);width:22px;height:22px;}"
        "QSpinBox{border:1px solid #D9D9D9;color:#007DBA;}"
        "QSpinBox::up-button,QSpinBox::down-button{width:16px;}"
        "QSpinBox::up-arrow{image:url(:icons/spinbox-up-icon);}"
        "QSpinBox::up-arrow:disabled{image:url(:icons/spinbox-up-icon-disabled);}"
        "QSpinBox::down-arrow{image:url(:icons/spinbox-down-icon);}"
        "QSpinBox::down-arrow:disabled{image:url(:icons/spinbox-down-icon-disabled);}"
        "QScrollArea#menu{border-image:url(:background/left-menu-bg);}"
        "QScrollArea#menu QWidget{background:transparent;}"
        "QScrollArea#menu QPushButton{font-size:16px;color:#767676;text-align:left;padding:0px 15px;border-radius:0px;"
        "border-image:url(:buttons/side-navigation);border-width:0px;}"
        "QScrollArea#menu QPushButton:checked{font-weight:bold;color:#FFF;background:#0096D6;"
        "border-image:url(:buttons/side-navigation-checked);}"
        "QScrollArea#menu QPushButton:!checked:hover,QScrollArea#menu QPushButton:!checked:focus{color:#0096D6;}"
        "QLabel#shortcutText{font-size:14px;border:none;}"
        "QListWidget#gestureList{background:transparent;border:none;selection-background-color:transparent;}"
        "QLabel#tutorialArrow{background-image:url(:/icons/simple-arrow);}"
        "QPushButton#launchTutorialPB{border-image:none;padding:1px;color:#0196D6;font-size:14px;}");
    // The family lands between the quotes of the first rule, so a name with spaces works. This
    // must stay the last step, since it needs the %1 still in place.
    return sheet.arg(Theme::StyleSheet::fontFamily());
}

QString launcher()
{
    // Variants are chosen through the dynamic property "css" (primary, rounded-close, side-menu).
    // Qt does not restyle a widget by itself when such a property changes, so code that sets it
    // after the sheet is applied has to have the widget polished again.
    QString sheet = QStringLiteral(
        "*{font-family:\"%1\";color:#3F3F3F;font-size:14px;background-color:#FFF;}"
        "QPushButton{border-image:url(:/buttons/button) 8 8 8 8;border-width:8px;background:transparent;color:#FFF;}"
        "QPushButton:hover{border-image:url(:/buttons/button-hover) 8 8 8 8;}"
        "QPushButton:pressed,QPushButton:checked{border-image:url(:/buttons/button-pressed) 8 8 8 8;}"
        "QPushButton:disabled{border-image:url(:/buttons/primary-button-disabled) 8 8 8 8;color:#FFF;}"
        "QPushButton[css=\"primary\"]{border-image:url(:/buttons/primary-button) 8 8 8 8;border-width:8px;"
        "padding-left:15px;padding-right:15px;color:#FFF;}"
        "QPushButton[css=\"primary\"]:hover,QPushButton[css=\"primary\"]:focus{"
        "border-image:url(:/buttons/primary-button-hover) 8 8 8 8;}"
        "QPushButton[css=\"rounded-close\"]{border-image:url(:/buttons/rounded-close) 10 10 10 10;}"
        "QPushButton[css=\"rounded-close\"]:hover{border-image:url(:/buttons/rounded-close-hover) 10 10 10 10;}"
        "QPushButton[css=\"rounded-close\"]:pressed{border-image:url(:/buttons/rounded-close-pressed) 10 10 10 10;}"
        "QPushButton[css=\"side-menu\"]{text-align:left;width:150px;padding:15px;background:#F5F7F9;color:#3F3F3F;"
        "border-image:url(:/buttons/side-navigation) 0 20 0 0;}"
        "QPushButton[css=\"side-menu\"]:checked{background:#495D71;color:#FFF;"
        "border-image:url(:/buttons/side-navigation-checked) 0 20 0 0;}"
        "QPushButton[css=\"side-menu\"]:!checked:hover{border-image:url(:/buttons/side-navigation-hover) 0 20 0 0;}");
    sheet += QLatin1String(COMBO_BOXES);
    // A rule with an object name outranks QPushButton:hover, so connectPB and connectAllPB repeat
    // their hover image here; without that they would keep the normal image under the mouse.
    sheet += QStringLiteral(
        "QComboBox QAbstractItemView{selection-background-color:#007DBA;selection-color:#FFF;font-size:18px;"
        "color:#000;background:#FFF;}"
        "QLineEdit{padding:4px;border:1px solid #CACACA;font-size:14px;color:#007DBA;}"
        "QWidget#centralWidget{background:transparent;}"
        "QWidget#mainHeader{background:#FFF;border:1px solid #C0C0C0;border-right:0px;}"
        "QWidget#mainHeader QLabel{font-size:24px;}"
        "QWidget#mainHeader QPushButton{border-image:url(:/buttons/transparent-button) 14 14 14 14;"
        "border-width:14px;padding-left:0px;padding-right:0px;color:#767676;}"
        "QWidget#statusWidget{font-size:14px;}"
        "QPushButton#connectPB,QPushButton#connectAllPB{border-image:url(:/buttons/primary-button) 8 8 8 8;"
        "padding-left:15px;padding-right:15px;color:#FFF;}"
        "QPushButton#connectPB:hover,QPushButton#connectAllPB:hover{"
        "border-image:url(:/buttons/primary-button-hover) 8 8 8 8;}"
        "QLabel#statusLabel{font-size:14px;}QLabel#connectTL{font-size:14px;font-weight:bold;}"
        "QLabel#homeLabel{font-size:18px;background:transparent;}"
        "QWidget#tutorialContainer{background:#F4F4F4;border:1px solid #CACACA;border-bottom:0px;border-right:0px;}"
        "QPushButton#launchTutorialPB,QPushButton#launchTutorialBoldPB{border:none;border-image:none;padding:1px;"
        "color:#5B5B5B;background:transparent;}"
        "QPushButton#launchTutorialBoldPB{font-weight:bold;}QPushButton#launchTutorialPB{margin-left:6px;}"
        "QLabel#tutorialArrow{background-image:url(:/icons/simple-arrow);}");
    // Pairs a header button's object name with the base name of its icon. Each base name needs
    // three images: the plain one, one ending in -hover and one ending in -active.
    const char* const icons[][2] = {
        {"aboutPB", "about"}, {"optionsPB", "settings"}, {"helpPB", "help"}, {"feedbackPB", "feedback"}};
    for (const auto& icon : icons) {
        // Both markers are filled on this piece before it is appended; otherwise the closing arg
        // call would put the font family into the %1 of the selectors. For {"optionsPB",
        // "settings"} the rules for #optionsPB name :/icons/settings, settings-hover and
        // settings-active. The active rule follows the hover rule so that a checked button keeps
        // its active icon under the mouse.
        sheet += QStringLiteral("QWidget#mainHeader QPushButton#%1{border-image:url(:/buttons/transparent-button);"
                                "border-width:0px;image:url(:/icons/%2);}"
                                "QWidget#mainHeader QPushButton#%1:hover{image:url(:/icons/%2-hover);}"
                                "QWidget#mainHeader QPushButton#%1:checked,QWidget#mainHeader QPushButton#%1:pressed{"
                                "image:url(:/icons/%2-active);}")
                     .arg(QLatin1String(icon[0]), QLatin1String(icon[1]));
    }
    // These two buttons have one image for all states, so they stay out of the table. The
    // #mainHeader part in front of connectionToolTip is needed: with its own name alone the
    // selector would weigh less than the general header button rule and lose to its 14px border.
    sheet +=
        QStringLiteral("QPushButton#remoteComputerToolTip,QWidget#mainHeader QPushButton#connectionToolTip{"
                       "border-image:url(:/buttons/transparent-button);border-width:0px;image:url(:/icons/about);}");
    // By now the font marker of the first rule is the only one left, as the icon pieces were
    // filled in the loop.
    return sheet.arg(Theme::StyleSheet::fontFamily());
}

QString about()
{
    // The menu button image is cut only on the right, 20px wide, and border-right-width is 20px to
    // match, so that strip keeps its width while the rest stretches with the button.
    QString sheet = QStringLiteral(
        "*{font-family:\"%1\";}"
        "QWidget#menu{border-image:url(:background/left-menu-bg) 10 10 10 10;border-width:10px;}QMenu{background:#FFF;}"
        "QWidget#menu QPushButton{font-size:16px;text-align:left;padding:15px;color:#767676;"
        "border-image:url(:buttons/side-navigation) 0 20 0 0;border-right-width:20px;}"
        "QWidget#menu QPushButton:checked,QWidget#menu QPushButton:focus{background:#0096D6;color:#FFF;"
        "font-weight:bold;border-image:url(:buttons/side-navigation-checked) 0 20 0 0;}"
        "QWidget#menu QPushButton:!checked:hover,QWidget#menu QPushButton:!checked:focus{color:#0096D6;}"
        "QLabel#pageTitle{font-size:20px;color:#3F3F3F;border-bottom:1px solid #CCC;}"
        "QLabel#logo{background-image:url(:icons/logo);width:180px;height:243px;}"
        "QTextEdit,QTextBrowser{border:none;}QScrollArea{border:none;}");
    // Only the scroll bars are shared with this sheet; the combo box fragment is not part of it.
    sheet += QLatin1String(SCROLL_BARS);
    return sheet.arg(Theme::StyleSheet::fontFamily());
}

} // namespace ControlPanelStyle
