/*
 * Turns clicks, pointer events and window notices into requests, sent as signals or to the
 * window's slots, and into moves of the toolbar. The vertical position belongs to the state
 * machine: hover, show() and hide() just emit a signal, and the Hiding and Showing states do the
 * waiting and sliding. The methods here set the horizontal position, passing it through clampX and
 * keeping y. The setters mirror the window's state in the buttons; those for mode and scaling
 * block signals so that the mirrored state isn't sent back as a new request.
 */
#include "Toolbar.h"

#include "ToolbarVisibilityState.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"

#include "receiver/ui/receiver/UserProperties.h"
#include "utilities/ThreadChecker.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QStateMachine>
#include <QWindow>

namespace Receiver {

// m_window stays null when the parent is no IDisplayViewWindow; the methods that use it test for
// that, directly or through findScreenForBestPosition().
Toolbar::Toolbar(QWidget* parent)
    : IToolbar(parent), m_ui(new Ui_Toolbar), m_machine(new QStateMachine(this)),
      m_window(qobject_cast<IDisplayViewWindow*>(parent))
{
    m_ui->setupUi(this);
    m_ui->scaleOffPB->setChecked(true);
    setVirtualKeyboardAndMouseButtonVisibility(false);

    connect(m_ui->setupModePB, &QPushButton::toggled, this, &IToolbar::signalEnableSetupMode);
    connect(m_ui->scalePB, &QPushButton::toggled, this, &IToolbar::signalEnableScaling);
    // A mode change toggles two buttons of the exclusive group, the old one off and the new one
    // on. Forwarding only the checked one gives a single request per change.
    const auto modeOn = [this](WindowMode mode) {
        return [this, mode](bool checked) {
            if (checked) {
                emit signalChangeWindowMode(mode);
            }
        };
    };
    connect(m_ui->windowedPB, &QPushButton::toggled, this, modeOn(WindowMode::bordered));
    connect(m_ui->fullScreenPB, &QPushButton::toggled, this, modeOn(WindowMode::fullscreen));
    connect(m_ui->borderlessPB, &QPushButton::toggled, this, modeOn(WindowMode::borderless));
    connect(m_ui->settingsPB, &QPushButton::clicked, this, &IToolbar::signalShowSettings);
    connect(m_ui->virtualKeyboardPB, &QPushButton::toggled, this, &Toolbar::enableVirtualKeyboard);
    connect(m_ui->closePB, &QPushButton::clicked, this, &Toolbar::closeDisplayViewWindow);
    connectToWindow();
    buildStateMachine();
}

void Toolbar::connectToWindow()
{
    if (m_window == nullptr) {
        return;
    }
    // The display window's own slots and signals, by name, where its class has them.
    const QMetaObject* meta = m_window->metaObject();
    // indexOfMethod() compares normalized signatures, hence the normalizing; -1 means the window's
    // class lacks the method, and its connection is left out.
    const auto has = [meta](const char* method) {
        return meta->indexOfMethod(QMetaObject::normalizedSignature(method).constData()) >= 0;
    };
    if (has("slotSendCtrlAltDel()")) {
        connect(m_ui->ctrlAltDelPB, SIGNAL(clicked()), m_window, SLOT(slotSendCtrlAltDel()));
    }
    if (has("slotVirtualMouseRequested(bool)")) {
        connect(m_ui->virtualMousePB, SIGNAL(toggled(bool)), m_window, SLOT(slotVirtualMouseRequested(bool)));
    }
    if (has("slotMinimizeDisplayViewWindow()")) {
        connect(m_ui->minimizePB, SIGNAL(clicked()), m_window, SLOT(slotMinimizeDisplayViewWindow()));
    }
    if (has("signalEnableWindowModeButtons()")) {
        connect(m_window, SIGNAL(signalEnableWindowModeButtons()), this, SLOT(slotEnableWindowModeButtons()));
    }
    if (has("signalEnableScalingButtons()")) {
        connect(m_window, SIGNAL(signalEnableScalingButtons()), this, SLOT(slotEnableScalingButtons()));
    }
}

Toolbar::~Toolbar()
{
    m_machine->stop();
    // Frees the struct alone: the widgets it points to are children of the toolbar and are
    // destroyed with it.
    delete m_ui;
}

void Toolbar::buildStateMachine()
{
    m_shown = new QState(m_machine);
    m_shown->setObjectName(QStringLiteral("Shown"));
    m_hiding = new ToolbarVisibilityState(this, ToolbarVisibilityState::Hidden, m_machine);
    m_hiding->setObjectName(QStringLiteral("Hiding"));
    m_hidden = new QState(m_machine);
    m_hidden->setObjectName(QStringLiteral("Hidden"));
    m_showing = new ToolbarVisibilityState(this, ToolbarVisibilityState::Visible, m_machine);
    m_showing->setObjectName(QStringLiteral("Showing"));

    // Hiding and Showing lead to each other, so a request during the wait or the slide reverses
    // it. A hide followed by a show within the delay finds the toolbar still at y 0, so Showing
    // finishes at once and nothing moves. A show request in Shown, or a hide request in Hidden,
    // matches no transition and is ignored.
    m_shown->addTransition(this, &Toolbar::signalHideToolbar, m_hiding);
    m_hiding->addTransition(m_hiding, &ToolbarVisibilityState::transitionFinished, m_hidden);
    m_hiding->addTransition(this, &Toolbar::signalShowToolbar, m_showing);
    m_hidden->addTransition(this, &Toolbar::signalShowToolbar, m_showing);
    m_showing->addTransition(m_showing, &ToolbarVisibilityState::transitionFinished, m_shown);
    m_showing->addTransition(this, &Toolbar::signalHideToolbar, m_hiding);

    m_machine->setInitialState(m_shown);
    // Shown is entered once control returns to the event loop; until then stateName() is empty and
    // a show or hide request is lost.
    m_machine->start();
}

QString Toolbar::stateName() const
{
    const auto states = m_machine->configuration();
    return states.isEmpty() ? QString() : (*states.begin())->objectName();
}

// Pinning keeps enterEvent() and leaveEvent() from asking for a slide; show() and hide() ask for
// one regardless.
bool Toolbar::isPinned()
{
    return m_ui->pinUnpinPB->isChecked();
}

void Toolbar::show()
{
    TELVANE_ASSERT_UI_THREAD();
    emit signalShowToolbar();
}

void Toolbar::hide()
{
    TELVANE_ASSERT_UI_THREAD();
    emit signalHideToolbar();
}

void Toolbar::setVisibility(bool visible)
{
    QWidget::setVisible(visible);
}

// Needs a toolbar no wider than its parent. With width 800 in a parent of 1200, x = -5 gives 0, x
// = 300 stays, and x = 700 gives 400 because 700 + 800 runs past 1200.
int Toolbar::clampX(int x, int width, int parentWidth)
{
    if (x < 0) {
        return 0;
    }
    if (x + width > parentWidth) {
        return parentWidth - width;
    }
    return x;
}

void Toolbar::ensureFullyVisible()
{
    if (parentWidget() == nullptr) {
        return;
    }
    const int x = clampX(this->x(), width(), parentWidget()->width());
    if (x != this->x()) {
        move(x, y());
    }
}

// The form's style sheet has no image for this button, so its icon comes from the three status
// setters; the last call wins.
void Toolbar::setTavixSwiftlaneStatusActive()
{
    TELVANE_ASSERT_UI_THREAD();
    m_ui->swiftlanePB->setStyleSheet(QStringLiteral("image:url(:/icons/swiftlane-active);"));
    m_ui->swiftlanePB->setToolTip(QStringLiteral("Tavix Swiftlane is working to improve network conditions"));
}

void Toolbar::setTavixSwiftlaneStatusMonitoring()
{
    TELVANE_ASSERT_UI_THREAD();
    m_ui->swiftlanePB->setStyleSheet(QStringLiteral("image:url(:/icons/swiftlane);"));
    m_ui->swiftlanePB->setToolTip(QStringLiteral("Tavix Swiftlane is monitoring network loss"));
}

void Toolbar::setTavixSwiftlaneStatusDisabled()
{
    TELVANE_ASSERT_UI_THREAD();
    m_ui->swiftlanePB->setStyleSheet(QStringLiteral("image:url(:/icons/swiftlane-disabled);"));
    m_ui->swiftlanePB->setToolTip(QStringLiteral("Tavix Swiftlane is disabled"));
}

void Toolbar::setBandwidth(const QString& text)
{
    TELVANE_ASSERT_UI_THREAD();
    m_ui->bandwidthLabel->setText(text);
}

void Toolbar::setNumUpdates(const QString& text)
{
    TELVANE_ASSERT_UI_THREAD();
    m_ui->fpsLabel->setText(text);
}

void Toolbar::checkModeButton(QPushButton* button, bool checked)
{
    if (!button->isEnabled()) {
        // The mode is locked: only the current mode's button shows, enabled and checked.
        for (QPushButton* other : {m_ui->windowedPB, m_ui->borderlessPB, m_ui->fullScreenPB}) {
            other->setEnabled(other == button);
        }
    }
    // Keeps this button's toggled from going out as a mode request. The group still unchecks the
    // previous button, whose toggled(false) the constructor's handlers drop. Passing false for the
    // group's checked button changes nothing, as an exclusive group keeps one checked: check
    // another button instead.
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

void Toolbar::setWindowedButtonIsChecked(bool checked)
{
    checkModeButton(m_ui->windowedPB, checked);
}

void Toolbar::setBorderlessButtonIsChecked(bool checked)
{
    checkModeButton(m_ui->borderlessPB, checked);
}

void Toolbar::setFullScreenButtonIsChecked(bool checked)
{
    checkModeButton(m_ui->fullScreenPB, checked);
}

void Toolbar::setScalingButtonIsChecked(bool checked)
{
    if (!m_ui->scalePB->isEnabled() || !m_ui->scaleOffPB->isEnabled()) {
        m_ui->scalePB->setEnabled(checked);
        m_ui->scaleOffPB->setEnabled(!checked);
    }
    const QSignalBlocker scale(m_ui->scalePB);
    const QSignalBlocker scaleOff(m_ui->scaleOffPB);
    // Both calls are needed. For checked = false the exclusive group refuses to uncheck scalePB
    // directly; checking scaleOffPB is what switches it off, and scalePB's blocker keeps that from
    // going out as signalEnableScaling.
    m_ui->scalePB->setChecked(checked);
    m_ui->scaleOffPB->setChecked(!checked);
}

void Toolbar::setMinimizeAndCloseButtonVisibility(bool visible)
{
    m_ui->separatorMinimizeAndClose->setVisible(visible);
    m_ui->minimizePB->setVisible(visible);
    m_ui->closePB->setVisible(visible);
}

void Toolbar::setVirtualKeyboardAndMouseButtonVisibility(bool visible)
{
    m_ui->virtualKeyboardPB->setVisible(visible);
    m_ui->virtualMousePB->setVisible(visible);
}

void Toolbar::setPinButtonIsChecked(bool checked)
{
    m_ui->pinUnpinPB->setChecked(checked);
}

// Without a blocker, a change of state here also emits signalEnableSetupMode; setting the present
// value emits nothing.
void Toolbar::setSetupModeButtonIsChecked(bool checked)
{
    m_ui->setupModePB->setChecked(checked);
}

void Toolbar::setVirtualMouseButtonIsChecked(bool checked)
{
    m_ui->virtualMousePB->setChecked(checked);
}

void Toolbar::slotEnableWindowModeButtons()
{
    // When the mode isn't mutable all three end up disabled, which checkModeButton() reads as
    // locked: the next mode set there enables just its own button.
    const bool mutableMode = UserProperties::get<bool>("WindowMode.IsMutable");
    m_ui->windowedPB->setEnabled(mutableMode);
    m_ui->borderlessPB->setEnabled(mutableMode);
    m_ui->fullScreenPB->setEnabled(mutableMode);
    m_ui->fullScreenPB->setToolTip(QStringLiteral("Enter full screen"));
}

void Toolbar::slotEnableScalingButtons()
{
    m_ui->scalePB->setToolTip(QStringLiteral("Enter scaled Pixel Mode"));
    const bool mutableScaling = UserProperties::get<bool>("IsScalingEnabled.IsMutable");
    m_ui->scaleOffPB->setEnabled(mutableScaling);
    m_ui->scalePB->setEnabled(mutableScaling);
}

void Toolbar::closeDisplayViewWindow()
{
    if (m_window != nullptr) {
        m_window->showNormal();
        m_window->close();
    }
}

// ---- placement --------------------------------------------------------------------------------

int Toolbar::chooseScreen(const QRect& window, const QList<QRect>& screens, int initial)
{
    int best = initial;
    long long largest = 0;
    const QPoint topCentre((window.left() + window.right()) / 2, window.top());
    for (int i = 0; i < screens.size(); ++i) {
        const QRect& screen = screens.at(i);
        // A screen that starts below the window's top edge can't show a toolbar on that edge,
        // however much of the window it holds.
        if (screen.top() > window.top()) {
            continue;
        }
        if (screen.contains(topCentre)) {
            return i;
        }
        if (!screen.contains(window.topLeft()) && !screen.contains(window.topRight())) {
            continue;
        }
        // Among screens holding a top corner but not the edge's midpoint, the largest overlap
        // wins. Take screens at left 0, 1920 and 3840, each 1920 wide, the middle one starting at
        // y 200. A window at left 1800, top 50, width 2200 has its midpoint 2899 over the middle
        // one, which is skipped; the overlaps are 120 and 160 wide, so at equal heights the third
        // wins. A tie keeps the lower index.
        const QRect shared = screen.intersected(window);
        const long long area = static_cast<long long>(shared.width()) * shared.height();
        if (area > largest) {
            largest = area;
            best = i;
        }
    }
    return best;
}

QScreen* Toolbar::findScreenForBestPosition()
{
    QWindow* handle = window()->windowHandle();
    if (handle == nullptr || m_window == nullptr) {
        return nullptr;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRect> rects;
    for (QScreen* screen : screens) {
        rects.append(screen->geometry());
    }
    const int index = chooseScreen(m_window->geometry(), rects, screens.indexOf(handle->screen()));
    // rects follows the order of screens, so the index fits both. It is -1 when the handle's
    // screen isn't listed and no other matched.
    return index >= 0 ? screens.at(index) : handle->screen();
}

void Toolbar::moveToDefaultPosition()
{
    QScreen* screen = findScreenForBestPosition();
    if (screen == nullptr || parentWidget() == nullptr) {
        return;
    }
    const QRect s = screen->geometry();
    const QRect w = m_window->geometry();
    int x;
    if (s.contains(w.topLeft()) && s.contains(w.topRight())) {
        x = (w.width() - width()) / 2;
    } else {
        // Centres on the chosen screen, in the parent's coordinates. Window left 1500 and width
        // 1000, screen left 1920 and width 1920, toolbar 800: 420 + 560 = 980, which the clamp
        // below turns into 200.
        x = parentWidget()->mapFromGlobal(s.topLeft()).x() + (s.width() - width()) / 2;
    }
    x = clampX(x, width(), parentWidget()->width());
    if (x != this->x()) {
        move(x, y());
    }
}

// ---- pointer ----------------------------------------------------------------------------------

void Toolbar::mousePressEvent(QMouseEvent* event)
{
    const int x = qRound(event->localPos().x());
    if (x < m_ui->separatorToolbarMove->geometry().left()) {
        m_dragOffset = mapToParent(event->localPos().toPoint()).x() - this->x();
        m_sliding = true;
        return;
    }
    if (m_window != nullptr && m_window->canStartDragging()) {
        m_window->startDragging(event);
    }
}

void Toolbar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_sliding && parentWidget() != nullptr) {
        // Keeps the grabbed point under the pointer: a toolbar at x 100 grabbed at 12, with the
        // pointer now at local 30, goes to 100 + 30 - 12 = 118.
        const QPoint point(qRound(event->localPos().x()) - m_dragOffset, qRound(event->localPos().y()));
        const int x = clampX(mapToParent(point).x(), width(), parentWidget()->width());
        if (x != this->x()) {
            move(x, y());
            repaint();
        }
    }
    // The window sees the move too (the toolbar reveal and window dragging).
    event->ignore();
}

void Toolbar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_sliding) {
        m_sliding = false;
    } else {
        event->ignore();
    }
}

void Toolbar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // QWidget's own handler would treat the second click as another press; accepting the event
    // also keeps it from the parent window.
    event->accept();
}

void Toolbar::enterEvent(QEvent*)
{
    m_mouseOver = true;
    if (!isPinned()) {
        emit signalShowToolbar();
    }
}

void Toolbar::leaveEvent(QEvent*)
{
    m_mouseOver = false;
    if (!isPinned()) {
        emit signalHideToolbar();
    }
}

void Toolbar::resizeEvent(QResizeEvent* event)
{
    IToolbar::resizeEvent(event);
    emit signalToolbarSizeChanged();
}

} // namespace Receiver
