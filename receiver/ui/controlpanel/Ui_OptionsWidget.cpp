/*
 * Builds the settings form: a side menu of numbered buttons beside a stack of pages, one page per
 * button. setupMenu must run first because it creates centralWidget and settingsStack, which later
 * steps add to. Each page method asks pageFrame for an empty scrolling page, copies its parts into
 * members, fills the content and adds the page to the stack, so the call order decides the index.
 * Combo boxes with fixed choices get blank items there; retranslateUi fills in the words, and
 * setupUi selects defaults after that. Handling clicks and stored settings is left to the form's
 * user.
 */
#include "Ui_OptionsWidget.h"

#include "ControlPanelStyle.h"
#include "QuasiLineEditReceiver.h"

#include "receiver/ui/kit/CustomLineEdit.h"
#include "receiver/ui/kit/CustomSpinBox.h"
#include "receiver/ui/kit/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QKeySequence>
#include <QMetaObject>
#include <QSpacerItem>

namespace {

// W needs a constructor that can take just a parent. The name is the key for style sheet selectors
// and connectSlotsByName, so it must be unique within the form for a slot to find the right
// widget.
template <typename W> W* make(QWidget* parent, const char* name)
{
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A negative spacing leaves the layout's own default in place: -1 skips setSpacing, while 0 passes
// the test and sets items edge to edge. The layout has no parent, so the caller must add it to
// another layout or it is not owned.
template <typename L> L* makeLayout(const char* name, int spacing)
{
    auto* layout = new L;
    layout->setObjectName(QString::fromLatin1(name));
    if (spacing >= 0) {
        layout->setSpacing(spacing);
    }
    return layout;
}

// Prefers 40 pixels but grows and shrinks with the row, so it pushes what stands before it to the
// left. The layout it is added to owns and deletes it.
QSpacerItem* hSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Put after the controls of a page, it takes the spare height so that they stay at the top instead
// of spreading out.
QSpacerItem* vSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// A label that wraps and is styled grey by the style sheet.
QLabel* comment(QWidget* parent, const char* name)
{
    auto* label = make<QLabel>(parent, name);
    label->setWordWrap(true);
    return label;
}

// A horizontal row with a left margin of 10 holding one widget and a stretch.
QHBoxLayout* indented(const char* name, QWidget* widget)
{
    auto* row = makeLayout<QHBoxLayout>(name, -1);
    row->setContentsMargins(10, 0, 0, 0);
    row->addWidget(widget);
    row->addItem(hSpacer());
    return row;
}

// Starts from the application's default font and replaces the family, so the size stays as the
// application has it. 75 is QFont::Bold on Qt's 0 to 99 weight scale, the same weight that
// setBold(true) gives.
QFont familyFont(bool bold)
{
    QFont font;
    font.setFamily(Theme::StyleSheet::fontFamily());
    if (bold) {
        font.setBold(true);
        font.setWeight(75);
    }
    return font;
}

// The range is set through the property system by name, so a misspelt name still compiles and
// merely adds a dynamic property. Set the value after this call: 1024 for the log file size would
// be cut to 99 by a spin box still at Qt's default range of 0 to 99.
CustomSpinBox* spin(QWidget* parent, const char* name, int minimum, int maximum, QSize least)
{
    auto* box = make<CustomSpinBox>(parent, name);
    box->setProperty("minimum", minimum);
    box->setProperty("maximum", maximum);
    box->setMinimumSize(least);
    return box;
}

// The frame every page has: the page, its outer layout, its scroll area and the scroll area's
// content with the page's main layout.
struct PageFrame {
    // Has no parent until the page method adds it to settingsStack, which then owns the whole
    // frame.
    QWidget* page;
    QVBoxLayout* outer;
    QScrollArea* area;
    QWidget* content;
};

// index goes into the object names settingsPageN and pageLayoutN; it does not place the page in
// the stack. The two other names are passed in because they count differently: page 0 has
// scrollArea, page 1 has scrollArea_2 and page 7 has scrollArea_8.
PageFrame pageFrame(int index, const char* area, const char* content)
{
    PageFrame frame{};
    frame.page = new QWidget;
    frame.page->setObjectName(QStringLiteral("settingsPage%1").arg(index));
    frame.outer = new QVBoxLayout(frame.page);
    frame.outer->setObjectName(QStringLiteral("pageLayout%1").arg(index));
    frame.outer->setContentsMargins(0, 0, 0, 0);
    frame.outer->setSpacing(0);
    frame.area = make<QScrollArea>(frame.page, area);
    // Lets the content widen and narrow with the viewport; scroll bars appear once the content's
    // minimum size no longer fits.
    frame.area->setWidgetResizable(true);
    frame.content = new QWidget;
    frame.content->setObjectName(QString::fromLatin1(content));
    frame.content->setGeometry(0, 0, 580, 480);
    frame.area->setWidget(frame.content);
    frame.outer->addWidget(frame.area);
    return frame;
}

// Installs itself on content, which must not have a layout yet, since Qt keeps the first and
// refuses a second. L is a box or a grid; both get the same margins, smaller on the right.
template <typename L> L* mainLayout(QWidget* content, const char* name, int spacing)
{
    auto* layout = new L(content);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(spacing);
    layout->setContentsMargins(15, 10, 5, 10);
    return layout;
}

// The buttons release one another because auto-exclusive siblings under one parent form a group.
// The fixed vertical policy keeps the height at 50 or the hint, whichever is larger, so spare
// height goes to the spacer below them.
QPushButton* sideButton(QWidget* parent, int number)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("settingsButton%1").arg(number));
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(QSize(0, 50));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// The text is the lookup key together with the context "OptionsWidget", so trailing blanks count
// too: "Enables audio stream from the Sender " would not match a translation stored without the
// blank.
QString tr(const char* text)
{
    return QCoreApplication::translate("OptionsWidget", text);
}

} // namespace

void Ui_OptionsWidget::setupUi(QWidget* OptionsWidget)
{
    if (OptionsWidget->objectName().isEmpty()) {
        OptionsWidget->setObjectName(QStringLiteral("OptionsWidget"));
    }
    OptionsWidget->setEnabled(true);
    OptionsWidget->resize(787, 482);
    OptionsWidget->setMinimumSize(QSize(0, 0));
    OptionsWidget->setMaximumSize(QSize(16777215, 16777215));
    OptionsWidget->setStyleSheet(ControlPanelStyle::options());

    setupMenu(OptionsWidget);
    // Keep these eight calls in this order. Each appends one page, so settingsPage0 gets index 0
    // and settingsPage7 index 7, and the number in a button's name can be used directly as the
    // index of its page.
    setupConnectionPage();
    setupPerformancePage();
    setupAudioPage();
    setupNetworkPage();
    setupHotkeysPage();
    setupLoggingPage();
    setupStatisticsPage();
    setupGesturesPage();
    centralWidget->addWidget(settingsStack);
    gridLayout_15->addLayout(centralWidget, 0, 0, 1, 1);

    // Comes after the pages because it writes to their widgets, and before the selections below so
    // that the items already have their words.
    retranslateUi(OptionsWidget);

    settingsStack->setCurrentIndex(0);
    // Item 1 is "Prompt to accept" here and "INFO" in the next line. The selections are made in
    // setupUi and not in retranslateUi, so a later language change does not undo the user's
    // choice.
    senderVerificationSetting->setCurrentIndex(1);
    logLevelCheckBox->setCurrentIndex(1);
    // Finds children by object name: a slot of OptionsWidget called on_settingsButton3_clicked
    // would be connected to settingsButton3. Widgets without their name set by now are missed.
    QMetaObject::connectSlotsByName(OptionsWidget);
}

// Creates the outer grid, the menu column and the empty stack. centralWidget, in spite of its
// name, is a horizontal layout; it joins the grid only at the end of setupUi, once the stack has
// been added to it.
void Ui_OptionsWidget::setupMenu(QWidget* top)
{
    gridLayout_15 = new QGridLayout(top);
    gridLayout_15->setObjectName(QStringLiteral("gridLayout_15"));
    gridLayout_15->setSpacing(0);
    gridLayout_15->setContentsMargins(0, 0, 10, 0);
    centralWidget = makeLayout<QHBoxLayout>("centralWidget", 0);
    menuLayout = makeLayout<QVBoxLayout>("menuLayout", 0);
    menu = make<QScrollArea>(top, "menu");
    menu->setMaximumSize(QSize(195, 16777215));
    menu->setFrameShape(QFrame::NoFrame);
    menu->setFocusPolicy(Qt::NoFocus);
    // Moves the vertical scroll bar to the left side of the menu, away from the pages.
    menu->setLayoutDirection(Qt::RightToLeft);
    menu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    menu->setWidgetResizable(true);
    menu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    scrollAreaWidgetContents_9 = new QWidget;
    scrollAreaWidgetContents_9->setObjectName(QStringLiteral("scrollAreaWidgetContents_9"));
    verticalLayout_6 = new QVBoxLayout(scrollAreaWidgetContents_9);
    verticalLayout_6->setObjectName(QStringLiteral("verticalLayout_6"));
    verticalLayout_6->setSpacing(0);
    verticalLayout_6->setContentsMargins(0, 0, 0, 0);
    settingsButton0 = sideButton(scrollAreaWidgetContents_9, 0);
    // The checked button matches index 0 of settingsStack, selected at the end of setupUi; change
    // both together.
    settingsButton0->setChecked(true);
    settingsButton0->setIconSize(QSize(16, 16));
    settingsButton1 = sideButton(scrollAreaWidgetContents_9, 1);
    settingsButton7 = sideButton(scrollAreaWidgetContents_9, 7);
    settingsButton2 = sideButton(scrollAreaWidgetContents_9, 2);
    settingsButton3 = sideButton(scrollAreaWidgetContents_9, 3);
    settingsButton4 = sideButton(scrollAreaWidgetContents_9, 4);
    settingsButton5 = sideButton(scrollAreaWidgetContents_9, 5);
    settingsButton6 = sideButton(scrollAreaWidgetContents_9, 6);
    // This is the order on screen. Button 7 comes third, so Gestures stands between Performance
    // and Audio although its page is last in the stack. Use the number, not the place in the
    // column, to find the page.
    for (QPushButton* button : {settingsButton0, settingsButton1, settingsButton7, settingsButton2, settingsButton3,
                                settingsButton4, settingsButton5, settingsButton6}) {
        verticalLayout_6->addWidget(button);
    }
    verticalLayout_6->addItem(vSpacer());
    menu->setWidget(scrollAreaWidgetContents_9);
    menuLayout->addWidget(menu);
    centralWidget->addLayout(menuLayout);

    // Created here but not yet placed: setupUi adds it to centralWidget after the pages are in.
    // Until then top is its parent, so it is owned from the start.
    settingsStack = make<QStackedWidget>(top, "settingsStack");
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    settingsStack->setSizePolicy(policy);
}

// From top to bottom: login prompt, display choice, USB, sender verification, clipboard and a
// status line. The sequence of the add calls is the sequence on screen, so a new control has to be
// added right after the heading or control it belongs under.
void Ui_OptionsWidget::setupConnectionPage()
{
    PageFrame f = pageFrame(0, "scrollArea", "scrollAreaWidgetContents");
    settingsPage0 = f.page;
    pageLayout0 = f.outer;
    scrollArea = f.area;
    scrollAreaWidgetContents = f.content;
    QWidget* c = f.content;
    verticalLayout_7 = mainLayout<QVBoxLayout>(c, "verticalLayout_7", 10);
    generalLabel = make<QLabel>(c, "generalLabel");
    verticalLayout_7->addWidget(generalLabel);
    enableCredentialsCheckBox = make<QCheckBox>(c, "enableCredentialsCheckBox");
    verticalLayout_7->addWidget(enableCredentialsCheckBox);

    displayHorizontalLayout = makeLayout<QHBoxLayout>("displayHorizontalLayout", 3);
    displayLabel = make<QLabel>(c, "displayLabel");
    displayLabel->setFont(familyFont(true));
    displayHorizontalLayout->addWidget(displayLabel);
    displayHorizontalLayout->addItem(hSpacer());
    verticalLayout_7->addLayout(displayHorizontalLayout);
    displayInfoLabel = comment(c, "displayInfoLabel");
    verticalLayout_7->addWidget(displayInfoLabel);
    // These three exclude one another without a button group, because radio buttons are
    // auto-exclusive among siblings. A further radio button with the same parent would join the
    // group. None is checked here, so the code that loads the settings has to pick one.
    noResolutionChangeRadioButton = make<QRadioButton>(c, "noResolutionChangeRadioButton");
    verticalLayout_7->addWidget(noResolutionChangeRadioButton);
    matchReceiverResolutionRadioButton = make<QRadioButton>(c, "matchReceiverResolutionRadioButton");
    verticalLayout_7->addWidget(matchReceiverResolutionRadioButton);
    enableDisplayPropertiesRadioButton = make<QRadioButton>(c, "enableDisplayPropertiesRadioButton");
    verticalLayout_7->addWidget(enableDisplayPropertiesRadioButton);
    enableAutoHideMenuAndDockCheckBox = make<QCheckBox>(c, "enableAutoHideMenuAndDockCheckBox");
    // Hidden explicitly, so showing the form does not bring it up; setVisible(true) is needed for
    // that. While hidden it takes no room in the layout.
    enableAutoHideMenuAndDockCheckBox->setVisible(false);
    verticalLayout_7->addWidget(enableAutoHideMenuAndDockCheckBox);

    // Heading, check box and sender list share this container, so one call hides or disables the
    // whole USB group. Its margins are 0 and its spacing is the page's 10, which makes the group
    // line up with its neighbours.
    usbControls = make<QWidget>(c, "usbControls");
    verticalLayout_11 = new QVBoxLayout(usbControls);
    verticalLayout_11->setObjectName(QStringLiteral("verticalLayout_11"));
    verticalLayout_11->setSpacing(10);
    verticalLayout_11->setContentsMargins(0, 0, 0, 0);
    usbHorizontalLayout = makeLayout<QHBoxLayout>("usbHorizontalLayout", -1);
    usbLabel = make<QLabel>(usbControls, "usbLabel");
    usbHorizontalLayout->addWidget(usbLabel);
    usbHorizontalLayout->addItem(hSpacer());
    verticalLayout_11->addLayout(usbHorizontalLayout);
    enableUsbCheckBox = make<QCheckBox>(usbControls, "enableUsbCheckBox");
    verticalLayout_11->addWidget(enableUsbCheckBox);
    horizontalLayout_4 = makeLayout<QHBoxLayout>("horizontalLayout_4", -1);
    usbTargetTextLabel = make<QLabel>(usbControls, "usbTargetTextLabel");
    usbTargetTextLabel->setWordWrap(false);
    horizontalLayout_4->addWidget(usbTargetTextLabel);
    selectSenderComboBox = make<QComboBox>(usbControls, "selectSenderComboBox");
    selectSenderComboBox->setMinimumSize(QSize(300, 24));
    selectSenderComboBox->setMaximumSize(QSize(300, 16777215));
    // Applies to entries typed by the user; code that calls addItem must check for duplicates
    // itself.
    selectSenderComboBox->setDuplicatesEnabled(false);
    horizontalLayout_4->addWidget(selectSenderComboBox);
    horizontalLayout_4->addItem(hSpacer());
    verticalLayout_11->addLayout(horizontalLayout_4);
    verticalLayout_7->addWidget(usbControls);

    t15 = make<QLabel>(c, "t15");
    verticalLayout_7->addWidget(t15);
    verificationComment = comment(c, "verificationComment");
    verticalLayout_7->addWidget(verificationComment);
    horizontalLayout_11 = makeLayout<QHBoxLayout>("horizontalLayout_11", -1);
    label = make<QLabel>(c, "label");
    horizontalLayout_11->addWidget(label);
    senderVerificationSetting = make<QComboBox>(c, "senderVerificationSetting");
    senderVerificationSetting->setMinimumSize(QSize(175, 0));
    // Blank items hold the three places. retranslateUi writes their texts by index and setItemText
    // ignores an index without an item, so a new choice needs both a higher count here and a text
    // there.
    for (int i = 0; i < 3; ++i) {
        senderVerificationSetting->addItem(QString());
    }
    horizontalLayout_11->addWidget(senderVerificationSetting);
    horizontalLayout_11->addItem(hSpacer());
    verticalLayout_7->addLayout(horizontalLayout_11);

    horizontalLayout_5 = makeLayout<QHBoxLayout>("horizontalLayout_5", -1);
    t02 = make<QLabel>(c, "t02");
    horizontalLayout_5->addWidget(t02);
    horizontalLayout_5->addItem(hSpacer());
    verticalLayout_7->addLayout(horizontalLayout_5);
    enableClipboardCheckBox = make<QCheckBox>(c, "enableClipboardCheckBox");
    verticalLayout_7->addWidget(enableClipboardCheckBox);
    verticalLayout_7->addItem(vSpacer());
    statusLabelExtended = make<QLabel>(c, "statusLabelExtended");
    verticalLayout_7->addWidget(statusLabelExtended);
    settingsStack->addWidget(settingsPage0);
}

// The swiftlane and compression check boxes sit indented under a heading and a wrapped
// explanation, the image quality controls under one shared heading. The grid at the end belongs to
// adjustImageQualityCheckBox and starts disabled, as that box starts unchecked.
void Ui_OptionsWidget::setupPerformancePage()
{
    PageFrame f = pageFrame(1, "scrollArea_2", "scrollAreaWidgetContents_2");
    settingsPage1 = f.page;
    pageLayout1 = f.outer;
    scrollArea_2 = f.area;
    scrollAreaWidgetContents_2 = f.content;
    QWidget* c = f.content;
    verticalLayout_5 = mainLayout<QVBoxLayout>(c, "verticalLayout_5", 10);
    swiftlaneLabel = make<QLabel>(c, "swiftlaneLabel");
    verticalLayout_5->addWidget(swiftlaneLabel);
    lbTavixSwiftlane = comment(c, "lbTavixSwiftlane");
    // AlignLeft follows the layout direction, so the next line fixes left-to-right to keep the
    // text at the left even in an application that runs right to left.
    lbTavixSwiftlane->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lbTavixSwiftlane->setLayoutDirection(Qt::LeftToRight);
    verticalLayout_5->addWidget(lbTavixSwiftlane);
    tavixSwiftlaneCheckBox = make<QCheckBox>(c, "tavixSwiftlaneCheckBox");
    tavixSwiftlaneCheckBox->setEnabled(true);
    tavixSwiftlaneCheckBox->setChecked(true);
    swiftlaneCheckboxHorizontalLayout = indented("swiftlaneCheckboxHorizontalLayout", tavixSwiftlaneCheckBox);
    verticalLayout_5->addLayout(swiftlaneCheckboxHorizontalLayout);
    avcLabel = make<QLabel>(c, "avcLabel");
    verticalLayout_5->addWidget(avcLabel);
    lbAVC = comment(c, "lbAVC");
    verticalLayout_5->addWidget(lbAVC);
    reduceBandwidthCheckBox = make<QCheckBox>(c, "reduceBandwidthCheckBox");
    reduceBandwidthCheckBox->setChecked(false);
    avcCheckboxHorizontalLayout = indented("avcCheckboxHorizontalLayout", reduceBandwidthCheckBox);
    verticalLayout_5->addLayout(avcCheckboxHorizontalLayout);
    t03 = make<QLabel>(c, "t03");
    verticalLayout_5->addWidget(t03);

    horizontalLayout_19 = makeLayout<QHBoxLayout>("horizontalLayout_19", 3);
    horizontalLayout_19->setContentsMargins(10, 0, 0, 0);
    fixedQualityTextLabel = make<QLabel>(c, "fixedQualityTextLabel");
    // AlignTrailing has the same value as AlignRight, so the label is right-aligned and, in a
    // right-to-left layout, mirrored to the left.
    fixedQualityTextLabel->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    horizontalLayout_19->addWidget(fixedQualityTextLabel);
    imageQualityMinTextLabel = make<QLabel>(c, "imageQualityMinTextLabel");
    horizontalLayout_19->addWidget(imageQualityMinTextLabel);
    fixedQualitySlider = make<QSlider>(c, "fixedQualitySlider");
    fixedQualitySlider->setOrientation(Qt::Horizontal);
    // The range goes first because Qt's default for a slider ends at 99, one short of 100. The
    // labels "0" and "100" at both ends are plain texts from retranslateConnectionAndPerformance
    // and have to be changed along with it.
    fixedQualitySlider->setRange(0, 100);
    fixedQualitySlider->setValue(65);
    fixedQualitySlider->setMinimumSize(QSize(185, 22));
    fixedQualitySlider->setMaximumSize(QSize(185, 16777215));
    // WheelFocus also takes the focus when the mouse wheel turns over the slider, unlike
    // StrongFocus, used for the spin boxes below, which takes it on Tab and click.
    fixedQualitySlider->setFocusPolicy(Qt::WheelFocus);
    horizontalLayout_19->addWidget(fixedQualitySlider);
    imageQualityMaxTextLabel = make<QLabel>(c, "imageQualityMaxTextLabel");
    horizontalLayout_19->addWidget(imageQualityMaxTextLabel);
    horizontalLayout_19->addItem(hSpacer());
    verticalLayout_5->addLayout(horizontalLayout_19);

    boostCheckBox = make<QCheckBox>(c, "boostCheckBox");
    boostCheckBox->setChecked(false);
    horizontalLayout_35 = indented("horizontalLayout_35", boostCheckBox);
    verticalLayout_5->addLayout(horizontalLayout_35);
    adjustImageQualityCheckBox = make<QCheckBox>(c, "adjustImageQualityCheckBox");
    horizontalLayout_27 = indented("horizontalLayout_27", adjustImageQualityCheckBox);
    verticalLayout_5->addLayout(horizontalLayout_27);

    // Column 0 is a 20 pixel indent, column 1 the labels, column 2 the spin boxes and column 3 a
    // stretch. A grid instead of two rows lets both spin boxes start at the same x.
    gridLayout_5 = makeLayout<QGridLayout>("gridLayout_5", 10);
    gridLayout_5->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 0, 1, 1);
    minimumImageQualityTextLabel = make<QLabel>(c, "minimumImageQualityTextLabel");
    // Disabled to agree with the unchecked adjustImageQualityCheckBox; code that reacts to the
    // check box must switch both labels and both spin boxes together.
    minimumImageQualityTextLabel->setEnabled(false);
    gridLayout_5->addWidget(minimumImageQualityTextLabel, 0, 1, 1, 1);
    minimumImageQualitySpinBox = spin(c, "minimumImageQualitySpinBox", 0, 100, QSize(130, 30));
    minimumImageQualitySpinBox->setEnabled(false);
    minimumImageQualitySpinBox->setProperty("value", 15);
    minimumImageQualitySpinBox->setFocusPolicy(Qt::StrongFocus);
    gridLayout_5->addWidget(minimumImageQualitySpinBox, 0, 2, 1, 1);
    gridLayout_5->addItem(hSpacer(), 0, 3, 1, 1);
    targetUpdateRateTextLabel = make<QLabel>(c, "targetUpdateRateTextLabel");
    targetUpdateRateTextLabel->setEnabled(false);
    targetUpdateRateTextLabel->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    gridLayout_5->addWidget(targetUpdateRateTextLabel, 1, 1, 1, 1);
    targetUpdateRateSpinBox = spin(c, "targetUpdateRateSpinBox", 1, 240, QSize(130, 30));
    targetUpdateRateSpinBox->setEnabled(false);
    targetUpdateRateSpinBox->setProperty("value", 60);
    targetUpdateRateSpinBox->setFocusPolicy(Qt::StrongFocus);
    gridLayout_5->addWidget(targetUpdateRateSpinBox, 1, 2, 1, 1);
    gridLayout_5->addItem(hSpacer(), 1, 3, 1, 1);
    verticalLayout_5->addLayout(gridLayout_5);
    verticalLayout_5->addItem(vSpacer());
    settingsStack->addWidget(settingsPage1);
}

// Three groups: audio from the sender, the local volume and the microphone. The gap between them
// comes from two spacers of 10 pixels, since the page's own spacing of 6 separates the controls
// within a group.
void Ui_OptionsWidget::setupAudioPage()
{
    PageFrame f = pageFrame(2, "scrollArea_3", "scrollAreaWidgetContents_3");
    settingsPage2 = f.page;
    pageLayout2 = f.outer;
    scrollArea_3 = f.area;
    scrollAreaWidgetContents_3 = f.content;
    QWidget* c = f.content;
    verticalLayout_2 = mainLayout<QVBoxLayout>(c, "verticalLayout_2", 6);
    t06 = make<QLabel>(c, "t06");
    verticalLayout_2->addWidget(t06);
    audioSenderCheckBox = make<QCheckBox>(c, "audioSenderCheckBox");
    verticalLayout_2->addWidget(audioSenderCheckBox);
    audioStereoCheckBox = make<QCheckBox>(c, "audioStereoCheckBox");
    audioStereoCheckBox->setEnabled(true);
    audioStereoCheckBox->setChecked(false);
    verticalLayout_2->addWidget(audioStereoCheckBox);

    audioQualityWidget = make<QWidget>(c, "audioQualityWidget");
    _4 = new QHBoxLayout(audioQualityWidget);
    _4->setObjectName(QStringLiteral("_4"));
    _4->setSpacing(0);
    _4->setContentsMargins(0, 0, 0, 0);
    audioQualityTextLabel = make<QLabel>(audioQualityWidget, "audioQualityTextLabel");
    audioQualityTextLabel->setEnabled(true);
    audioQualityTextLabel->setMinimumSize(QSize(0, 24));
    audioQualityTextLabel->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    audioQualityTextLabel->setWordWrap(false);
    _4->addWidget(audioQualityTextLabel);
    audioQualityComboBox = make<QComboBox>(audioQualityWidget, "audioQualityComboBox");
    audioQualityComboBox->setEnabled(true);
    audioQualityComboBox->setMinimumSize(QSize(222, 24));
    audioQualityComboBox->setFrame(false);
    // Three places for low, medium and high, filled in by retranslateAudioNetworkHotkeys. setupUi
    // makes no selection here, so item 0, which becomes current when it is added, stays so until
    // other code chooses.
    for (int i = 0; i < 3; ++i) {
        audioQualityComboBox->addItem(QString());
    }
    _4->addWidget(audioQualityComboBox);
    _4->addItem(hSpacer());
    verticalLayout_2->addWidget(audioQualityWidget);
    audioFollowsFocusCheckBox = make<QCheckBox>(c, "audioFollowsFocusCheckBox");
    verticalLayout_2->addWidget(audioFollowsFocusCheckBox);
    verticalLayout_2->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

    t01 = make<QLabel>(c, "t01");
    verticalLayout_2->addWidget(t01);
    volumeWidget = make<QWidget>(c, "volumeWidget");
    horizontalLayout_34 = new QHBoxLayout(volumeWidget);
    horizontalLayout_34->setObjectName(QStringLiteral("horizontalLayout_34"));
    horizontalLayout_34->setSpacing(0);
    horizontalLayout_34->setContentsMargins(0, 0, 0, 0);
    label_2 = make<QLabel>(volumeWidget, "label_2");
    horizontalLayout_34->addWidget(label_2);
    volumeSlider0 = make<QLabel>(volumeWidget, "volumeSlider0");
    volumeSlider0->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    horizontalLayout_34->addWidget(volumeSlider0);
    volumeSlider = make<QSlider>(volumeWidget, "volumeSlider");
    volumeSlider->setOrientation(Qt::Horizontal);
    // Range and end labels belong together: volumeSlider0 and volumeSlider100 are labels that show
    // the two limits, in spite of their names.
    volumeSlider->setRange(0, 100);
    volumeSlider->setValue(65);
    volumeSlider->setMinimumSize(QSize(220, 22));
    volumeSlider->setMaximumSize(QSize(16777215, 22));
    volumeSlider->setFocusPolicy(Qt::WheelFocus);
    horizontalLayout_34->addWidget(volumeSlider);
    volumeSlider100 = make<QLabel>(volumeWidget, "volumeSlider100");
    horizontalLayout_34->addWidget(volumeSlider100);
    horizontalLayout_34->addItem(hSpacer());
    verticalLayout_2->addWidget(volumeWidget);
    verticalLayout_2->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

    micLabel = make<QLabel>(c, "micLabel");
    micLabel->setFont(familyFont(true));
    verticalLayout_2->addWidget(micLabel);
    micSenderCheckBox = make<QCheckBox>(c, "micSenderCheckBox");
    verticalLayout_2->addWidget(micSenderCheckBox);
    verticalLayout_2->addItem(vSpacer());
    settingsStack->addWidget(settingsPage2);
}

// Two grids of label and field, one for the timeouts and one for the proxy, are built with the two
// lambdas below. They differ in field type and target grid.
void Ui_OptionsWidget::setupNetworkPage()
{
    PageFrame f = pageFrame(3, "scrollArea_4", "scrollAreaWidgetContents_4");
    settingsPage3 = f.page;
    pageLayout3 = f.outer;
    scrollArea_4 = f.area;
    scrollAreaWidgetContents_4 = f.content;
    QWidget* c = f.content;
    verticalLayout = mainLayout<QVBoxLayout>(c, "verticalLayout", 10);
    t04 = make<QLabel>(c, "t04");
    verticalLayout->addWidget(t04);
    gridLayout_3 = makeLayout<QGridLayout>("gridLayout_3", 10);
    // text and box are references to the member pointers, so a call both creates the widgets and
    // stores them in the members. r is the grid row. The three timeouts share the range 1 to 3600,
    // so 0 lies outside it; least is the smallest size of the box.
    const auto row = [&](int r, QLabel*& text, const char* textName, CustomSpinBox*& box, const char* boxName,
                         QSize least) {
        text = make<QLabel>(c, textName);
        text->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        gridLayout_3->addWidget(text, r, 0, 1, 1);
        box = spin(c, boxName, 1, 3600, least);
        box->setFont(familyFont(false));
        gridLayout_3->addWidget(box, r, 1, 1, 1);
    };
    row(0, generalTimeoutTextLabel, "generalTimeoutTextLabel", generalTimeoutSpinBox, "generalTimeoutSpinBox",
        QSize(130, 30));
    // Valid from here on: generalTimeoutTextLabel is set by the row call above and holds no usable
    // pointer before it.
    generalTimeoutTextLabel->setWordWrap(false);
    generalTimeoutSpinBox->setFocusPolicy(Qt::StrongFocus);
    row(1, warningTimeoutTextLabel, "warningTimeoutTextLabel", warningTimeoutSpinBox, "warningTimeoutSpinBox",
        QSize(120, 30));
    row(2, securityTimeoutTextLabel, "securityTimeoutTextLabel", securityTimeoutSpinBox, "securityTimeoutSpinBox",
        QSize(120, 30));
    // One stretch in row 0 is enough, because a column's width is shared by its rows; it keeps
    // labels and boxes at the left.
    gridLayout_3->addItem(hSpacer(), 0, 2, 1, 1);
    verticalLayout->addLayout(gridLayout_3);
    enableProxyCheckBox = make<QCheckBox>(c, "enableProxyCheckBox");
    verticalLayout->addWidget(enableProxyCheckBox);
    proxyGridLayout = makeLayout<QGridLayout>("proxyGridLayout", 10);
    // The counterpart of row for the proxy grid, with a plain QLineEdit. Address and port are both
    // free text, so whoever reads the port has to convert and check it.
    const auto field = [&](int r, QLabel*& text, const char* textName, QLineEdit*& edit, const char* editName) {
        text = make<QLabel>(c, textName);
        text->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        proxyGridLayout->addWidget(text, r, 0, 1, 1);
        edit = make<QLineEdit>(c, editName);
        edit->setFont(familyFont(false));
        proxyGridLayout->addWidget(edit, r, 1, 1, 1);
    };
    field(0, proxyAddressTextLabel, "proxyAddressTextLabel", proxyAddressLineEdit, "proxyAddressLineEdit");
    field(1, proxyPortTextLabel, "proxyPortTextLabel", proxyPortLineEdit, "proxyPortLineEdit");
    proxyGridLayout->addItem(hSpacer(), 0, 2, 1, 1);
    verticalLayout->addLayout(proxyGridLayout);
    verticalLayout->addItem(vSpacer());
    settingsStack->addWidget(settingsPage3);
}

// Holds three check boxes, of which only mapCtrlAltEndCheckBox starts checked, the Setup Mode
// sequence with its two buttons, and the list of hotkeys as one label.
void Ui_OptionsWidget::setupHotkeysPage()
{
    PageFrame f = pageFrame(4, "scrollArea_5", "scrollAreaWidgetContents_5");
    settingsPage4 = f.page;
    pageLayout4 = f.outer;
    scrollArea_5 = f.area;
    scrollAreaWidgetContents_5 = f.content;
    QWidget* c = f.content;
    verticalLayout_3 = mainLayout<QVBoxLayout>(c, "verticalLayout_3", 10);
    t09 = make<QLabel>(c, "t09");
    verticalLayout_3->addWidget(t09);
    sendFirstKeyCheckBox = make<QCheckBox>(c, "sendFirstKeyCheckBox");
    sendFirstKeyCheckBox->setChecked(false);
    verticalLayout_3->addWidget(sendFirstKeyCheckBox);
    mapCtrlAltEndCheckBox = make<QCheckBox>(c, "mapCtrlAltEndCheckBox");
    mapCtrlAltEndCheckBox->setChecked(true);
    verticalLayout_3->addWidget(mapCtrlAltEndCheckBox);
    enableKeyRepeatCheckBox = make<QCheckBox>(c, "enableKeyRepeatCheckBox");
    enableKeyRepeatCheckBox->setChecked(false);
    verticalLayout_3->addWidget(enableKeyRepeatCheckBox);
    t13 = make<QLabel>(c, "t13");
    verticalLayout_3->addWidget(t13);
    _2 = makeLayout<QHBoxLayout>("_2", 3);
    // The field shares its row with the buttons labelled Set and Reset. Nothing is connected here
    // beyond the by-name lookup in setupUi, so the buttons act through code of the form's user.
    quasiModeLineEdit = make<QuasiLineEditReceiver>(c, "quasiModeLineEdit");
    quasiModeLineEdit->setFocusPolicy(Qt::StrongFocus);
    _2->addWidget(quasiModeLineEdit);
    createQuasiSequencePushButton = make<QPushButton>(c, "createQuasiSequencePushButton");
    createQuasiSequencePushButton->setMinimumSize(QSize(0, 40));
    createQuasiSequencePushButton->setMaximumSize(QSize(100, 40));
    createQuasiSequencePushButton->setFocusPolicy(Qt::StrongFocus);
    _2->addWidget(createQuasiSequencePushButton);
    quasiDefaultPushButton = make<QPushButton>(c, "quasiDefaultPushButton");
    quasiDefaultPushButton->setMaximumSize(QSize(100, 40));
    quasiDefaultPushButton->setFocusPolicy(Qt::StrongFocus);
    _2->addWidget(quasiDefaultPushButton);
    verticalLayout_3->addLayout(_2);
    t05 = make<QLabel>(c, "t05");
    verticalLayout_3->addWidget(t05);
    shortcutText = make<QLabel>(c, "shortcutText");
    shortcutText->setWordWrap(true);
    verticalLayout_3->addWidget(shortcutText);
    verticalLayout_3->addItem(vSpacer());
    settingsStack->addWidget(settingsPage4);
}

// File switch and path come first, then a grid with level and size, then the three actions. The
// path uses a CustomLineEdit, set through named properties as the spin boxes are.
void Ui_OptionsWidget::setupLoggingPage()
{
    PageFrame f = pageFrame(5, "scrollArea_6", "scrollAreaWidgetContents_6");
    settingsPage5 = f.page;
    pageLayout5 = f.outer;
    scrollArea_6 = f.area;
    scrollAreaWidgetContents_6 = f.content;
    QWidget* c = f.content;
    verticalLayout_4 = mainLayout<QVBoxLayout>(c, "verticalLayout_4", 6);
    t10 = make<QLabel>(c, "t10");
    verticalLayout_4->addWidget(t10);
    fileLoggingCheckBox = make<QCheckBox>(c, "fileLoggingCheckBox");
    fileLoggingCheckBox->setChecked(true);
    verticalLayout_4->addWidget(fileLoggingCheckBox);
    _32 = makeLayout<QHBoxLayout>("_32", 3);
    logFileTextLabel = make<QLabel>(c, "logFileTextLabel");
    logFileTextLabel->setWordWrap(false);
    _32->addWidget(logFileTextLabel);
    logFileLineEdit = make<CustomLineEdit>(c, "logFileLineEdit");
    // The property names must match those CustomLineEdit declares; setProperty returns false and
    // adds a dynamic property for an unknown name, without a compile error.
    logFileLineEdit->setProperty("frame", true);
    logFileLineEdit->setProperty("readOnly", false);
    logFileLineEdit->setFocusPolicy(Qt::StrongFocus);
    logFileLineEdit->setFont(familyFont(false));
    _32->addWidget(logFileLineEdit);
    verticalLayout_4->addLayout(_32);

    gridLayout_2 = makeLayout<QGridLayout>("gridLayout_2", 10);
    logLevelTextLabel = make<QLabel>(c, "logLevelTextLabel");
    logLevelTextLabel->setWordWrap(false);
    // Rows 0 to 2 of this grid stay empty and collapse to no height, so the level in row 3 is the
    // first visible row.
    gridLayout_2->addWidget(logLevelTextLabel, 3, 0, 1, 1);
    // A combo box in spite of its name. The object name is part of the by-name slot lookup, so
    // renaming it would break a slot that relies on it.
    logLevelCheckBox = make<QComboBox>(c, "logLevelCheckBox");
    logLevelCheckBox->setMinimumSize(QSize(0, 30));
    logLevelCheckBox->setMaximumSize(QSize(16777215, 30));
    logLevelCheckBox->setDuplicatesEnabled(false);
    // Five places, one for each entry of levels in retranslateLoggingStatisticsGestures; index 0
    // is DEBUG and index 4 FATAL. Keep count, order and the default index 1 in setupUi in step.
    for (int i = 0; i < 5; ++i) {
        logLevelCheckBox->addItem(QString());
    }
    gridLayout_2->addWidget(logLevelCheckBox, 3, 1, 1, 1);
    gridLayout_2->addItem(hSpacer(), 3, 2, 1, 1);
    fileSizeSpinTextLabel = make<QLabel>(c, "fileSizeSpinTextLabel");
    fileSizeSpinTextLabel->setWordWrap(false);
    gridLayout_2->addWidget(fileSizeSpinTextLabel, 4, 0, 1, 1);
    // In kilobytes: the starting value 1024 is 1 MB and the upper limit 10240 is 10 MB. The range
    // given here must already contain the value set next.
    logfileSizeSpinBox = spin(c, "logfileSizeSpinBox", 200, 10240, QSize(130, 30));
    logfileSizeSpinBox->setProperty("value", 1024);
    logfileSizeSpinBox->setFocusPolicy(Qt::StrongFocus);
    gridLayout_2->addWidget(logfileSizeSpinBox, 4, 1, 1, 1);
    verticalLayout_4->addLayout(gridLayout_2);

    t11 = make<QLabel>(c, "t11");
    verticalLayout_4->addWidget(t11);
    _30 = makeLayout<QHBoxLayout>("_30", 30);
    clearLogPushButton = make<QPushButton>(c, "clearLogPushButton");
    viewLogPushButton = make<QPushButton>(c, "viewLogPushButton");
    restoreLoggingDefaultsPushButton = make<QPushButton>(c, "restoreLoggingDefaultsPushButton");
    for (QPushButton* button : {clearLogPushButton, viewLogPushButton, restoreLoggingDefaultsPushButton}) {
        button->setMinimumSize(QSize(0, 40));
        _30->addWidget(button);
    }
    _30->addItem(hSpacer());
    verticalLayout_4->addLayout(_30);
    verticalLayout_4->addItem(vSpacer());
    settingsStack->addWidget(settingsPage5);
}

// Label pairs for rates and for packet loss, in two inner grids of name and value. The value
// labels start as "---", written by the retranslate method, until other code writes figures into
// them.
void Ui_OptionsWidget::setupStatisticsPage()
{
    PageFrame f = pageFrame(6, "scrollArea_7", "scrollAreaWidgetContents_7");
    settingsPage6 = f.page;
    pageLayout6 = f.outer;
    scrollArea_7 = f.area;
    scrollAreaWidgetContents_7 = f.content;
    QWidget* c = f.content;
    gridLayout_12 = mainLayout<QGridLayout>(c, "gridLayout_12", 3);
    // setSpacing in mainLayout has set both directions to 3; this raises the horizontal one to 10
    // and leaves the rows 3 apart.
    gridLayout_12->setHorizontalSpacing(10);
    t12 = make<QLabel>(c, "t12");
    gridLayout_12->addWidget(t12, 0, 0, 1, 1);

    // name and value are references to member pointers, so one call creates and stores a pair in
    // row r of the given grid: the name in column 0, the value in column 1. grid has to exist
    // before the call, which is why both grids are made just ahead of their cells.
    const auto cell = [&](QGridLayout* grid, QLabel*& name, const char* nameId, QLabel*& value, const char* valueId,
                          int r) {
        name = make<QLabel>(c, nameId);
        name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(name, r, 0, 1, 1);
        value = make<QLabel>(c, valueId);
        // A minimum width of 40 keeps the value column from collapsing around a short text, so
        // small changes in the figures do not move the layout.
        value->setMinimumSize(QSize(40, 0));
        grid->addWidget(value, r, 1, 1, 1);
    };
    horizontalLayout_7 = makeLayout<QHBoxLayout>("horizontalLayout_7", 3);
    gridLayout = makeLayout<QGridLayout>("gridLayout", 10);
    cell(gridLayout, lbBandwidthReceived, "lbBandwidthReceived", lbBwReceivedValue, "lbBwReceivedValue", 0);
    cell(gridLayout, lbFramebufferUpdates, "lbFramebufferUpdates", lbFbUpdatesValue, "lbFbUpdatesValue", 1);
    colorizerCheckBox = make<QCheckBox>(c, "colorizerCheckBox");
    colorizerCheckBox->setEnabled(true);
    gridLayout->addWidget(colorizerCheckBox, 3, 0, 1, 1);
    horizontalLayout_7->addLayout(gridLayout);
    horizontalLayout_7->addItem(hSpacer());
    gridLayout_12->addLayout(horizontalLayout_7, 1, 0, 1, 1);
    gridLayout_12->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0, 1, 1);
    swiftlaneLabelStats = make<QLabel>(c, "swiftlaneLabelStats");
    swiftlaneLabelStats->setFont(familyFont(false));
    gridLayout_12->addWidget(swiftlaneLabelStats, 3, 0, 1, 1);
    lbTavixSwiftlaneDescription = comment(c, "lbTavixSwiftlaneDescription");
    gridLayout_12->addWidget(lbTavixSwiftlaneDescription, 4, 0, 1, 1);
    gridLayout_12->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 5, 0, 1, 1);
    swiftlaneStatsHorizontalLayout = makeLayout<QHBoxLayout>("swiftlaneStatsHorizontalLayout", 3);
    gridLayout_4 = makeLayout<QGridLayout>("gridLayout_4", 10);
    cell(gridLayout_4, lbCorrectedLoss, "lbCorrectedLoss", lbCorrectedLossValue, "lbCorrectedLossValue", 0);
    cell(gridLayout_4, lbNetworkLoss, "lbNetworkLoss", lbNetworkLossValue, "lbNetworkLossValue", 1);
    cell(gridLayout_4, lbPeakNetworkLoss, "lbPeakNetworkLoss", lbPeakNetworkLossValue, "lbPeakNetworkLossValue", 2);
    swiftlaneStatsHorizontalLayout->addLayout(gridLayout_4);
    swiftlaneStatsHorizontalLayout->addItem(hSpacer());
    gridLayout_12->addLayout(swiftlaneStatsHorizontalLayout, 6, 0, 1, 1);
    gridLayout_12->addItem(vSpacer(), 7, 0, 1, 1);
    settingsStack->addWidget(settingsPage6);
}

// A link row to the tutorial over the list of gestures. The list is created empty; its entries
// come from the form's user.
void Ui_OptionsWidget::setupGesturesPage()
{
    PageFrame f = pageFrame(7, "scrollArea_8", "scrollAreaWidgetContents_8");
    settingsPage7 = f.page;
    pageLayout7 = f.outer;
    scrollArea_8 = f.area;
    scrollAreaWidgetContents_8 = f.content;
    QWidget* c = f.content;
    verticalLayout_8 = mainLayout<QVBoxLayout>(c, "verticalLayout_8", 10);
    tabTitleTL = make<QLabel>(c, "tabTitleTL");
    verticalLayout_8->addWidget(tabTitleTL);
    horizontalLayout_23 = makeLayout<QHBoxLayout>("horizontalLayout_23", 3);
    // The stretch comes first in this row, so arrow and button stand at the right end.
    horizontalLayout_23->addItem(hSpacer());
    tutorialArrow = make<QLabel>(c, "tutorialArrow");
    tutorialArrow->setFixedSize(QSize(10, 10));
    horizontalLayout_23->addWidget(tutorialArrow);
    launchTutorialPB = make<QPushButton>(c, "launchTutorialPB");
    horizontalLayout_23->addWidget(launchTutorialPB);
    verticalLayout_8->addLayout(horizontalLayout_23);
    verticalLayout_8->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    gestureList = make<QListWidget>(c, "gestureList");
    gestureList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalLayout_8->addWidget(gestureList);
    settingsStack->addWidget(settingsPage7);
}

// Can be called again after a language change; it changes texts and keeps selections and check
// marks. The log file path, the statistics values and statusLabelExtended go back to their
// starting texts, so write live values after this call.
void Ui_OptionsWidget::retranslateUi(QWidget* OptionsWidget)
{
    OptionsWidget->setWindowTitle(tr("Settings"));
    settingsButton0->setText(tr("Connection"));
    settingsButton1->setText(tr("Performance"));
    settingsButton7->setText(tr("Gestures"));
    settingsButton2->setText(tr("Audio"));
    settingsButton3->setText(tr("Network"));
    settingsButton4->setText(tr("Hotkeys"));
    settingsButton5->setText(tr("Logging"));
    settingsButton6->setText(tr("Statistics"));
    retranslateConnectionAndPerformance();
    retranslateAudioNetworkHotkeys();
    retranslateLoggingStatisticsGestures();
}

// Texts for pages 0 and 1. Some labels share their control's tooltip, so that it shows over either
// one, as with usbTargetTextLabel and selectSenderComboBox; change such pairs together.
void Ui_OptionsWidget::retranslateConnectionAndPerformance()
{
    generalLabel->setText(tr("General"));
    enableCredentialsCheckBox->setToolTip(tr("Allows you to connect as a different user"));
    enableCredentialsCheckBox->setText(tr("Prompt for username and password"));
    displayLabel->setText(tr("Display"));
    displayInfoLabel->setText(
        tr("Upon connection Farlume can automatically try to set the display(s) on the Sender system to match the "
           "resolution and layout of the display(s) of the Receiver system or the configurable display properties."));
    noResolutionChangeRadioButton->setToolTip(tr("Do not change the sender display configuration"));
    noResolutionChangeRadioButton->setText(tr("Do not change the Sender display(s)"));
    matchReceiverResolutionRadioButton->setToolTip(
        tr("Attempts to set the resolution and layout of the Sender's displays to match the local display"));
    matchReceiverResolutionRadioButton->setText(tr("Set Sender display(s) to match Receiver display(s)"));
    enableDisplayPropertiesRadioButton->setToolTip(tr("Attempts to set the resolution and layout of the Sender's "
                                                      "displays to match the specified display properties"));
    enableDisplayPropertiesRadioButton->setText(tr("Set Sender display(s) to match display properties"));
    enableAutoHideMenuAndDockCheckBox->setText(tr("Automatically hide the menu bar and dock when in borderless mode"));
    usbLabel->setText(tr("USB"));
    enableUsbCheckBox->setToolTip(tr("Enables remote USB where supported"));
    enableUsbCheckBox->setText(tr("Enable remote USB"));
    usbTargetTextLabel->setToolTip(tr("Select hostname or IP address for USB connection"));
    usbTargetTextLabel->setText(tr("Select Sender:"));
    selectSenderComboBox->setToolTip(tr("Select hostname or IP address for USB connection"));
    t15->setText(tr("Sender Verification"));
    verificationComment->setText(tr("Sender Verification verifies the connection is to the intended system. The "
                                    "strength of this verification is determined by your security policy."));
    label->setText(tr("Certificate Verification Failure Policy:"));
    // Indices follow the items created in setupConnectionPage. Code that stores the choice by
    // index depends on this order, from the most lenient policy at 0 to the strictest at 2.
    senderVerificationSetting->setItemText(0, tr("Automatically accept"));
    senderVerificationSetting->setItemText(1, tr("Prompt to accept"));
    senderVerificationSetting->setItemText(2, tr("Deny connection"));
    t02->setText(tr("Remote Clipboard"));
    enableClipboardCheckBox->setToolTip(tr("Enables remote clipboard where supported"));
    enableClipboardCheckBox->setText(tr("Enable remote clipboard"));
    statusLabelExtended->setText(QString());

    swiftlaneLabel->setText(tr("Tavix Swiftlane"));
    lbTavixSwiftlane->setText(tr("Improves data communication to and from a remote computer for better performance "
                                 "over a wide area network."));
    tavixSwiftlaneCheckBox->setToolTip(tr("Improves performance over poor network connections"));
    tavixSwiftlaneCheckBox->setText(tr("Enable Tavix Swiftlane"));
    avcLabel->setText(tr("Advanced Video Compression"));
    lbAVC->setText(tr("Reduces bandwidth for increased performance on low bandwidth networks."));
    reduceBandwidthCheckBox->setToolTip(tr("Use high compression video CODEC to reduce bandwidth"));
    reduceBandwidthCheckBox->setText(tr("Enable Advanced Video Compression on Sender"));
    t03->setText(tr("Experience"));
    fixedQualityTextLabel->setToolTip(tr("Lowering quality reduces bandwidth usage and may improve responsiveness"));
    fixedQualityTextLabel->setText(tr("Image Quality:"));
    imageQualityMinTextLabel->setText(tr("0"));
    fixedQualitySlider->setToolTip(tr("Lowering quality reduces bandwidth usage and may improve responsiveness"));
    imageQualityMaxTextLabel->setText(tr("100"));
    boostCheckBox->setToolTip(tr("Quality boost for text and high frequency image data"));
    boostCheckBox->setText(tr("Increase text rendering quality"));
    adjustImageQualityCheckBox->setToolTip(tr("Adjusts image quality when frame rate falls below target value"));
    adjustImageQualityCheckBox->setText(tr("Enable Adaptive Image Quality"));
    minimumImageQualityTextLabel->setToolTip(tr("Lowest image quality to maintain the minimum update rate"));
    minimumImageQualityTextLabel->setText(tr("Minimum image quality:"));
    minimumImageQualitySpinBox->setToolTip(tr("Lowest image quality to maintain the minimum update rate"));
    targetUpdateRateTextLabel->setToolTip(tr("Reduces image quality when frame rate falls below this value"));
    targetUpdateRateTextLabel->setText(tr("Target update rate:"));
    targetUpdateRateSpinBox->setToolTip(tr("Reduces image quality when frame rate falls below this value"));
}

// Texts for pages 2 to 4. audioQualityComboBox takes its three texts by index and needs the items
// made in setupAudioPage.
void Ui_OptionsWidget::retranslateAudioNetworkHotkeys()
{
    t06->setText(tr("Remote Audio"));
    audioSenderCheckBox->setToolTip(tr("Enables audio stream from the Sender "));
    audioSenderCheckBox->setText(tr("Stream speaker audio from Sender"));
    audioStereoCheckBox->setToolTip(tr("Enables stereo audio (requires more bandwidth)"));
    audioStereoCheckBox->setText(tr("Stereo"));
    audioQualityTextLabel->setToolTip(tr("Sets the audio quality (higher settings require more bandwidth)"));
    audioQualityTextLabel->setText(tr("Quality:"));
    audioQualityComboBox->setItemText(0, tr("Low (11 KHz)"));
    audioQualityComboBox->setItemText(1, tr("Medium (22 KHz default)"));
    audioQualityComboBox->setItemText(2, tr("High (44 KHz CD Quality)"));
    audioQualityComboBox->setToolTip(tr("Sets the audio quality (higher settings require more bandwidth)"));
    audioFollowsFocusCheckBox->setToolTip(tr("Limits audio to the Receiver window with focus"));
    audioFollowsFocusCheckBox->setText(tr("Audio follows focus"));
    t01->setText(tr("Local Audio"));
    label_2->setToolTip(tr("Changes local volume"));
    label_2->setText(tr("Volume:"));
    volumeSlider0->setToolTip(tr("Higher settings require more bandwidth"));
    volumeSlider0->setText(tr("0"));
    volumeSlider->setToolTip(tr("Changes local volume"));
    volumeSlider100->setToolTip(tr("Higher settings require more bandwidth"));
    volumeSlider100->setText(tr("100"));
    micLabel->setText(tr("Microphone"));
    micSenderCheckBox->setToolTip(tr("Enables microphone audio stream to the Sender "));
    micSenderCheckBox->setText(tr("Stream local microphone input to Sender"));

    t04->setText(tr("Network Timeouts"));
    generalTimeoutTextLabel->setToolTip(tr("Disconnects after timeout is exceeded"));
    generalTimeoutTextLabel->setText(tr("Error:"));
    generalTimeoutSpinBox->setToolTip(tr("Disconnects after timeout is exceeded"));
    warningTimeoutTextLabel->setToolTip(tr("Displays warning indicator after timeout is exceeded"));
    warningTimeoutTextLabel->setText(tr("Warning:"));
    warningTimeoutSpinBox->setToolTip(tr("Displays warning indicator after timeout is exceeded"));
    securityTimeoutTextLabel->setToolTip(tr("Closes input dialogs over network connections after timeout is exceeded"));
    securityTimeoutTextLabel->setText(tr("Dialog:"));
    securityTimeoutSpinBox->setToolTip(tr("Closes input dialogs over network connections after timeout is exceeded"));
    enableProxyCheckBox->setText(tr("Use a proxy server for your LAN"));
    proxyAddressTextLabel->setText(tr("Address:"));
    proxyPortTextLabel->setText(tr("Port:"));

    t09->setText(tr("Basic Behavior"));
    sendFirstKeyCheckBox->setToolTip(tr("Send the first Ctrl, Alt or Shift key in a hotkey sequence"));
    sendFirstKeyCheckBox->setText(tr("Send First Key"));
    mapCtrlAltEndCheckBox->setToolTip(tr("Used as an alternate key sequence for CTRL-ALT-DEL"));
    mapCtrlAltEndCheckBox->setText(tr("Send CTRL-ALT-END key sequence as CTRL-ALT-DEL"));
    enableKeyRepeatCheckBox->setToolTip(tr("Acknowledge key repeats in the Setup Mode state machine"));
    enableKeyRepeatCheckBox->setText(tr("Key Repeat"));
    t13->setText(tr("Setup Mode Sequence"));
    quasiModeLineEdit->setToolTip(
        tr("Defines the Setup Mode hotkey sequence. The sequence may only consists of Ctrl, Alt, Shift and Space. It "
           "must start with Ctrl, Alt or Shift and the first key pressed must be held down through the entire "
           "sequence."));
    createQuasiSequencePushButton->setToolTip(tr("Allows the Setup Mode hotkey sequence to be defined"));
    createQuasiSequencePushButton->setText(tr("Set"));
    quasiDefaultPushButton->setToolTip(tr("Resets the Setup Mode hotkey sequence to the default"));
    quasiDefaultPushButton->setText(tr("Reset"));
    t05->setText(tr("Setup Mode Hotkeys"));
    // One string with line breaks, so a translation must supply the whole block. It describes the
    // hotkeys and does not define them: changing a letter here changes nothing but the text.
    shortcutText->setText(tr("M: Display this control panel\n"
                             "N: Minimize the Receiver window\n"
                             "C: Close the Receiver window\n"
                             "G: Toggle Game Mode\n"
                             "H: Hide the Toolbar\n"
                             "F: Fit the Receiver window to the Sender desktop "));
}

// Texts for pages 5 to 7. Besides words it sets the default log path, a value suffix and
// shortcuts.
void Ui_OptionsWidget::retranslateLoggingStatisticsGestures()
{
    t10->setText(tr("File Configuration"));
    fileLoggingCheckBox->setToolTip(tr("Logs troubleshooting messages to a file"));
    fileLoggingCheckBox->setText(tr("Enable message logging"));
    logFileTextLabel->setToolTip(tr("Specifies the log file name and location"));
    logFileTextLabel->setText(tr("Log file path"));
    logFileLineEdit->setToolTip(tr("Specifies the log file name and location"));
    // Puts the default path back on each call: a home directory of /home/user gives
    // /home/user/telvane.log, with backslashes on Windows. A path from the settings must therefore
    // be written after retranslateUi. The text goes in by property name, as in setupLoggingPage.
    logFileLineEdit->setProperty("text", QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/telvane.log")));
    logLevelTextLabel->setToolTip(tr("Controls the level of detail in log file"));
    logLevelTextLabel->setText(tr("Log level:"));
    // Position in this array is the item's index, and the loop's 5 equals both its length and the
    // number of items made in setupLoggingPage. A sixth level needs a change in those three
    // places.
    const char* const levels[] = {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
    for (int i = 0; i < 5; ++i) {
        logLevelCheckBox->setItemText(i, tr(levels[i]));
    }
    logLevelCheckBox->setToolTip(tr("Controls the level of detail in log file"));
    fileSizeSpinTextLabel->setToolTip(tr("Specifies the maximum log file size in kilobytes"));
    fileSizeSpinTextLabel->setText(tr("Max logfile size (KB):"));
    logfileSizeSpinBox->setToolTip(tr("Specifies the maximum log file size in kilobytes"));
    // The suffix stands behind the number, as in 1024 KB; its leading blank is part of the
    // translation key and separates the two.
    logfileSizeSpinBox->setProperty("suffix", tr(" KB"));
    t11->setText(tr("Action"));
    clearLogPushButton->setToolTip(tr("Clears the log file"));
    clearLogPushButton->setText(tr("Clear Log"));
    // Set after the text, because setText on a button replaces the shortcut by the one its text
    // marks with an ampersand, or clears it when there is none. The keys are translated as well,
    // so a language can use other letters.
    clearLogPushButton->setShortcut(QKeySequence(tr("Alt+R")));
    viewLogPushButton->setToolTip(tr("Displays the log file"));
    viewLogPushButton->setText(tr("View Log"));
    viewLogPushButton->setShortcut(QKeySequence(tr("Alt+V")));
    restoreLoggingDefaultsPushButton->setToolTip(tr("Restores logging defaults"));
    restoreLoggingDefaultsPushButton->setText(tr("Restore Defaults"));
    restoreLoggingDefaultsPushButton->setShortcut(QKeySequence(QString()));

    t12->setText(tr("Data Transfer Rate"));
    lbBandwidthReceived->setToolTip(tr("Current bandwidth usage"));
    lbBandwidthReceived->setText(tr("Total network usage (Mbits/sec):"));
    lbBwReceivedValue->setToolTip(tr("Current bandwidth usage"));
    // Placeholder until a figure arrives. A language change during a session puts it back until
    // the next update.
    lbBwReceivedValue->setText(tr("---"));
    lbFramebufferUpdates->setToolTip(tr("Current image updates per second"));
    lbFramebufferUpdates->setText(tr("Image updates per second:"));
    lbFbUpdatesValue->setToolTip(tr("Current image updates per second"));
    lbFbUpdatesValue->setText(tr("---"));
    colorizerCheckBox->setToolTip(
        tr("For troubleshooting purposes only - color update rectangles for easy visualization"));
    colorizerCheckBox->setText(tr("Enable colorizer"));
    swiftlaneLabelStats->setText(tr("Tavix Swiftlane"));
    lbTavixSwiftlaneDescription->setText(tr("Statistics available only when Tavix Swiftlane is activated and in use"));
    lbCorrectedLoss->setToolTip(tr("Percentage of packets lost in a 10K sample after Tavix Swiftlane correction"));
    lbCorrectedLoss->setText(tr("Current network loss with Tavix Swiftlane: "));
    lbCorrectedLossValue->setToolTip(tr("Corrected Loss"));
    lbCorrectedLossValue->setText(tr("---"));
    lbNetworkLoss->setToolTip(tr("Percentage of packets lost in a 10K sample"));
    lbNetworkLoss->setText(tr("Current network loss without Tavix Swiftlane:"));
    lbNetworkLossValue->setToolTip(tr("Current Network Loss"));
    lbNetworkLossValue->setText(tr("---"));
    lbPeakNetworkLoss->setToolTip(tr("Maximum percentage of packet loss since the session started"));
    lbPeakNetworkLoss->setText(tr("Peak network loss without Tavix Swiftlane:"));
    lbPeakNetworkLossValue->setToolTip(tr("Peak Network Loss"));
    lbPeakNetworkLossValue->setText(tr("---"));

    tabTitleTL->setText(tr("Custom Actions"));
    tutorialArrow->setText(QString());
    launchTutorialPB->setText(tr("See gestures tutorial"));
}
