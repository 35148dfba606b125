#include "receiver/ui/kit/TavixMainWindow.h"

#include "receiver/ui/kit/TavixMainHeader.h"
#include "receiver/ui/kit/Theme.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMenuBar>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QVariant>

#include <algorithm>

int qInitResources_Application();
int qInitResources_Resources();

TavixMainWindow::TavixMainWindow()
    : QMainWindow(nullptr), m_content(new QWidget(this)), m_header(new TavixMainHeader),
      m_headerHolder(new QWidget(this))
{
    // Registering a bundle again has no effect; the application's is named first so that it
    // serves the paths both hold.
    qInitResources_Application();
    qInitResources_Resources();
    // Made before the form, so that the form's widgets stack above it and take the mouse.
    auto* central = new QWidget(this);
    setupUi(this, Theme::StyleSheet::kit());

    setCentralWidget(central);
    m_headerHolder->hide();
    scrollArea->setWidget(m_content);
    scrollAreaWidgetContents = nullptr;

    scrollArea->setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setWindowIcon(QIcon(Theme::Resources::Tavix_ICON));

    // A subclass's own title bar comes after it is built; the plain one is the start.
    preparePlainTitlebar();

    setTitle(Information::SOFTWARE_NAME);
    setStyleSheet(styleSheet());
    setAttribute(Qt::WA_DeleteOnClose);
    raise();
}

TavixMainWindow::~TavixMainWindow()
{
    emit windowDestroyed();
    if (m_header->parent() == nullptr)
        delete m_header;
}

void TavixMainWindow::preparePlainTitlebar()
{
    QMainWindow::setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    QMainWindow::setMinimumHeight(std::max(0, minimumHeight() - header->height()));
    header->setFixedHeight(0);
}

void TavixMainWindow::setTitle(const QString& title)
{
    // Titles name senders ("Authenticate to <host>"); a host name's markup is shown as typed.
    m_header->title->setTextFormat(Qt::PlainText);
    m_header->title->setText(title);
    setWindowTitle(title);
}

void TavixMainWindow::setModal(bool modal)
{
    setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    m_modal = modal;
}

void TavixMainWindow::show()
{
    QMainWindow::show();
    activateWindow();
    emit onShow();
}

int TavixMainWindow::headerHeight() const
{
    return header->height();
}

int TavixMainWindow::menuBarHeight() const
{
    // A native menu bar (the target's) lives outside the window and takes none of its height.
    QWidget* bar = menuWidget();
    auto* menus = qobject_cast<QMenuBar*>(bar);
    if (bar == nullptr || bar->isHidden() || bar->isWindow() || (menus != nullptr && menus->isNativeMenuBar()))
        return 0;
    // Before the window is shown the bar has not taken the window's style sheet yet; its height
    // follows that sheet's font.
    bar->ensurePolished();
    const int height = bar->heightForWidth(std::max(width(), bar->minimumWidth()));
    return height >= 0 ? height : bar->sizeHint().height();
}

int TavixMainWindow::chromeHeight() const
{
    return headerHeight() + menuBarHeight();
}

int TavixMainWindow::adjustToMaximumValue(int value)
{
    return std::min(value, MAX_SIZE);
}

void TavixMainWindow::resize(int width, int height)
{
    QMainWindow::resize(width, height + chromeHeight());
}

void TavixMainWindow::resize(const QSize& size)
{
    resize(size.width(), size.height());
}

void TavixMainWindow::setMinimumSize(int width, int height)
{
    QMainWindow::setMinimumSize(width, height + chromeHeight());
}

void TavixMainWindow::setMinimumSize(const QSize& size)
{
    setMinimumSize(size.width(), size.height());
}

void TavixMainWindow::setFixedSize(const QSize& size)
{
    QMainWindow::setFixedSize(size.width(), size.height() + chromeHeight());
}

void TavixMainWindow::setFixedSize(int width, int height)
{
    setFixedSize(QSize(width, height));
}

void TavixMainWindow::setMaximumSize(const QSize& size)
{
    QMainWindow::setMaximumSize(
        adjustToMaximumValue(size.width()),
        adjustToMaximumValue(int(std::min<qint64>(qint64(size.height()) + chromeHeight(), MAX_SIZE))));
}

void TavixMainWindow::setMaximumHeight(int height)
{
    QMainWindow::setMaximumHeight(int(std::min<qint64>(qint64(height) + chromeHeight(), MAX_SIZE)));
}

void TavixMainWindow::setMaximumWidth(int width)
{
    QMainWindow::setMaximumWidth(adjustToMaximumValue(width));
}

void TavixMainWindow::setWindowFlags(Qt::WindowFlags flags)
{
    QMainWindow::setWindowFlags(flags);
}

void TavixMainWindow::setType(MessageType type)
{
    if (type == MESSAGE_NO_CLOSE)
        closePB->hide();
}

void TavixMainWindow::showMinimizeAndCloseButtons()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
}

void TavixMainWindow::showCloseButton()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
}

void TavixMainWindow::showCloseButtonAndPutWindowOnTop()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
}

void TavixMainWindow::prepareTitlebar()
{
    preparePlainTitlebar();
}

void TavixMainWindow::hideCustomMinimizeAndMaximizeButtons()
{
    maximizePB->hide();
    minimizePB->hide();
}

void TavixMainWindow::showCustomCloseButton()
{
    closePB->show();
}

void TavixMainWindow::showCustomMinimizeButton()
{
    minimizePB->show();
}

void TavixMainWindow::showCustomMaximizeButton()
{
    maximizePB->show();
}

void TavixMainWindow::hideAllChromeButtons()
{
    closePB->hide();
    minimizePB->hide();
    maximizePB->hide();
}

int TavixMainWindow::getChromeButtonsWidth() const
{
    return 5 * closePB->width();
}

void TavixMainWindow::onCloseButton()
{
    if (!m_closeAvailable)
        return;
    emit canceled();
    close();
}

void TavixMainWindow::onMinimizeButton()
{
    showMinimized();
}

void TavixMainWindow::hideHeader()
{
    header->setMaximumHeight(0);
    header->setMinimumHeight(0);
}

void TavixMainWindow::setHeader(QWidget* holder)
{
    holder->setParent(headerWidget);
    holder->show();
    m_headerHolder = holder;
}

void TavixMainWindow::removeHeader()
{
    const int removed = header->height();
    header->setFixedSize(header->width(), 0);
    QMainWindow::setFixedSize(width(), height() + removed - MODAL_HEADER_HEIGHT);
}

QWidget* TavixMainWindow::getCentralWidget() const
{
    return scrollArea->widget();
}

void TavixMainWindow::setModalAppearance()
{
    header->setProperty("css", "modal-header");
    closePB->setProperty("css", "modal-close");
    m_header->title->setProperty("css", "modal-title");
    // The property selectors are matched when a style sheet is applied, so apply them again.
    QWidget* central = centralWidget();
    central->setStyleSheet(central->styleSheet());
    setStyleSheet(styleSheet());
    m_header->icon->hide();
    m_header->setStyleSheet(central->styleSheet());
}

void TavixMainWindow::removeBorders()
{
    header->setStyleSheet(Theme::StyleSheet::HeaderWidget::MAXIMIZED);
    maximizePB->setStyleSheet(Theme::StyleSheet::HeaderWidget::RESTORE_PB);
}

void TavixMainWindow::addBorders()
{
    header->setStyleSheet(Theme::StyleSheet::HeaderWidget::NORMAL);
    maximizePB->setStyleSheet(Theme::StyleSheet::HeaderWidget::MAXIMIZE_PB);
}

void TavixMainWindow::setupWindowProperties()
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setWindowIcon(QIcon(Theme::Resources::Tavix_ICON));
}

void TavixMainWindow::enableX11WmBypass(bool)
{
    // The window manager is never bypassed on this platform.
}

QRect TavixMainWindow::calculateVerticalLayoutGeometry(int width, int height) const
{
    const int top = std::min(menuBarHeight(), std::max(height, 0));
    return QRect(0, top, width, height - top);
}

int TavixMainWindow::calculateScrollAreaHeight(int height) const
{
    return m_modal && headerHeight() > 0 ? height - MODAL_HEADER_HEIGHT : height;
}

bool TavixMainWindow::isLeftPosition(const QPoint& p) const
{
    return p.x() >= 1 && p.x() <= EDGE_BAND;
}

bool TavixMainWindow::isRightPosition(const QPoint& p) const
{
    return p.x() >= width() - EDGE_BAND && p.x() <= width() - 1;
}

bool TavixMainWindow::isTopPosition(const QPoint& p) const
{
    return p.y() >= 1 && p.y() <= EDGE_BAND;
}

bool TavixMainWindow::isBottomPosition(const QPoint& p) const
{
    return p.y() >= height() - EDGE_BAND && p.y() <= height() - 1;
}

int TavixMainWindow::resizeType(const QPoint& p) const
{
    if (isLeftPosition(p))
        return isTopPosition(p) ? 1 : isBottomPosition(p) ? 7 : 8;
    if (isRightPosition(p))
        return isTopPosition(p) ? 3 : isBottomPosition(p) ? 5 : 4;
    if (isTopPosition(p))
        return 2;
    if (isBottomPosition(p))
        return 6;
    return 0;
}

bool TavixMainWindow::isValidPressPosition(const QPoint& p) const
{
    int end = width();
    for (const QPushButton* button : {closePB, minimizePB, maximizePB}) {
        if (button->isVisible())
            end -= button->width();
    }
    return p.y() <= DRAG_AREA_HEIGHT && p.x() > 0 && p.x() < end;
}

void TavixMainWindow::mousePressEvent(QMouseEvent* event)
{
    if (!m_dragAllowed || isMaximized())
        return;
    raise();
    const QPoint position = event->pos();
    m_dragging = isValidPressPosition(position);
    m_lastPosition = m_dragging ? event->globalPos() : QPoint(-1, -1);
    m_pressZone = resizeType(position);
}

void TavixMainWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (isMaximized() || !m_dragging)
        return;
    const QPoint travel = event->globalPos() - m_lastPosition;
    // A drag from the left band moves the window up and down only.
    const int x = m_pressZone == 8 ? this->x() : this->x() + travel.x();
    move(x, y() + travel.y());
    m_lastPosition = event->globalPos();
}

void TavixMainWindow::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    m_lastPosition = QPoint(-1, -1);
    setCursor(Qt::ArrowCursor);
    QMainWindow::mouseReleaseEvent(event);
}

void TavixMainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    const int w = event->size().width();
    const int h = event->size().height();
    verticalLayoutWidget->setGeometry(calculateVerticalLayoutGeometry(w, h));
    scrollArea->resize(verticalLayoutWidget->width(), calculateScrollAreaHeight(verticalLayoutWidget->height()));
    headerLayoutWidget->resize(verticalLayoutWidget->width(), headerLayoutWidget->height());
    if (m_headerHolder)
        m_headerHolder->resize(headerWidget->size());
    if (QWidget* content = scrollArea->widget())
        content->resize(scrollArea->size());
    bodyBackground->setGeometry(0, 0, w, h);
}

void TavixMainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit windowClosed(event);
    emit canceled();
}

void TavixMainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
}
