#include "receiver/ui/kit/TavixMessageBox.h"

#include "receiver/ui/kit/TavixMessageBoxBody.h"
#include "receiver/ui/kit/Theme.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

namespace {

QMessageBox::Icon shownKind(QMessageBox::Icon icon)
{
    return icon == QMessageBox::Warning || icon == QMessageBox::Critical ? icon : QMessageBox::Information;
}

QString iconStyle(QMessageBox::Icon kind)
{
    namespace Message = Theme::Components::Message;
    switch (kind) {
    case QMessageBox::Warning:
        return Message::WARNING_ICON;
    case QMessageBox::Critical:
        return Message::CRITICAL_ICON;
    default:
        return Message::INFORMATION_ICON;
    }
}

} // namespace

TavixMessageBox::TavixMessageBox(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon)
    : m_loop(new QMessageBox), m_body(new TavixMessageBoxBody(nullptr, Theme::StyleSheet::fontFamily())),
      m_owner(parent)
{
    setModal(true);
    m_accepted = false;
    m_body->label->setText(text);
    setIcon(icon, title);
    // The system title bar names the box like its title.
    setWindowTitle(title);
    m_body->ipCB->hide();
    setModalAppearance();
    setCentralWidget(m_body);
    scrollArea->hide();
    connect(m_body->cancelPB, &QPushButton::clicked, this, &TavixMessageBox::onCancelClicked);
    connect(m_body->okPB, &QPushButton::clicked, this, &TavixMessageBox::onOkClicked);
    m_body->cancelPB->hide();
    m_body->okPB->setFocus();
}

TavixMessageBox::~TavixMessageBox()
{
    // Until show() adopts it the hidden box has no parent to take it along.
    if (m_loop && m_loop->parent() == nullptr)
        delete m_loop;
}

QString TavixMessageBox::defaultHeading(QMessageBox::Icon icon)
{
    namespace Message = Theme::Components::Message;
    switch (shownKind(icon)) {
    case QMessageBox::Warning:
        return Message::WARNING_TITLE;
    case QMessageBox::Critical:
        return Message::CRITICAL_TITLE;
    default:
        return Message::INFORMATION_TITLE;
    }
}

void TavixMessageBox::setText(const QString& text)
{
    m_body->label->setTextFormat(Qt::AutoText);
    m_body->label->setText(text);
}

void TavixMessageBox::setPlainText(const QString& text)
{
    m_body->label->setTextFormat(Qt::PlainText);
    m_body->label->setText(text);
}

void TavixMessageBox::setTitle(const QString& title)
{
    m_body->modalTitle->setText(title);
}

void TavixMessageBox::setIcon(QMessageBox::Icon icon, const QString& title)
{
    m_icon = shownKind(icon);
    m_body->modalIcon->setStyleSheet(iconStyle(m_icon));
    m_body->modalTitle->setText(title.isEmpty() ? defaultHeading(m_icon) : title);
}

void TavixMessageBox::setType(QMessageBox::Icon icon, const QString& title)
{
    setIcon(icon, title);
}

void TavixMessageBox::setConfirmationModal(bool confirmation)
{
    m_body->cancelPB->setVisible(confirmation);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
}

void TavixMessageBox::setOKText(const QString& text)
{
    m_body->okPB->setText(text);
}

void TavixMessageBox::setCancelText(const QString& text)
{
    m_body->cancelPB->setText(text);
}

void TavixMessageBox::setIOText(const QString& text)
{
    m_body->ipCB->setText(text);
    if (!text.isEmpty())
        m_body->ipCB->show();
}

void TavixMessageBox::setIOchecked(bool checked)
{
    m_body->ipCB->setChecked(checked);
}

bool TavixMessageBox::getIOchecked() const
{
    return m_body->ipCB->isChecked();
}

QString TavixMessageBox::heading() const
{
    return m_body->modalTitle->text();
}

QString TavixMessageBox::text() const
{
    return m_body->label->text();
}

void TavixMessageBox::fitToMessage()
{
    QLabel* label = m_body->label;
    const QMargins margins = m_body->verticalLayout_3->contentsMargins();
    label->setWordWrap(false);
    const int oneLine = label->sizeHint().width() + margins.left() + margins.right() + 2 * label->margin();
    const int width = std::min(oneLine, m_body->maximumWidth());
    label->setWordWrap(true);
    m_body->setFixedWidth(width);
    // A wrapped message needs the height that goes with the width just fixed.
    QLayout* layout = m_body->layout();
    const int height = layout->hasHeightForWidth()
                           ? std::max(layout->heightForWidth(width), m_body->sizeHint().height())
                           : m_body->sizeHint().height();
    m_body->setFixedHeight(height);
    QMainWindow::setFixedSize(m_body->width(), m_body->height());
}

void TavixMessageBox::centreOnScreen()
{
    QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void TavixMessageBox::show()
{
    setFocus();
    raise();
    fitToMessage();
    centreOnScreen();
    TavixMainWindow::show();
    // The hidden box becomes a plain child widget, out of sight: its loop makes show() wait
    // without blocking input to this window, and it ends when this window, deleting itself on
    // close, takes the child along.
    QPointer<QMessageBox> loop = m_loop;
    loop->setParent(this);
    loop->move(-9999, -9999);
    m_body->okPB->setFocus();
    loop->exec();
}

void TavixMessageBox::showModalWithoutWaiting()
{
    setFocus();
    raise();
    fitToMessage();
    centreOnScreen();
    TavixMainWindow::show();
    m_body->okPB->setFocus();
}

void TavixMessageBox::showWithoutWaiting()
{
    setModal(false);
    // A notice comes while the person may be typing into another window: that window keeps the
    // keyboard, so that no keystroke meant for it lands on the box (Space or Escape would close it).
    setAttribute(Qt::WA_ShowWithoutActivating);
    fitToMessage();
    centreOnScreen();
    QMainWindow::show();
    emit onShow();
    raise();
    // OK is the box's focus for when the person turns to it.
    m_body->okPB->setFocus();
}

void TavixMessageBox::onOkClicked()
{
    m_accepted = true;
    onCancelClicked();
}

void TavixMessageBox::onCancelClicked()
{
    onCloseButton();
}

void TavixMessageBox::closeEvent(QCloseEvent* event)
{
    if (m_accepted)
        emit signalAccept();
    else
        emit signalReject();
    TavixMainWindow::closeEvent(event);
}

void TavixMessageBox::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (!m_body->cancelPB->isHidden())
            m_body->cancelPB->click();
        else
            m_body->okPB->click();
        return;
    }
    TavixMainWindow::keyReleaseEvent(event);
}
