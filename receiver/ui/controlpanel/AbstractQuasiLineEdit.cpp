#include "AbstractQuasiLineEdit.h"

#include "receiver/input/HotkeySequenceRecorder.h"
#include "receiver/input/InputEvent.h"
#include "receiver/input/InputEventTranslatorFactory.h"

#include "utilities/Log/LogStream.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>

AbstractQuasiLineEdit::AbstractQuasiLineEdit(QWidget* parent)
    : CustomLineEdit(parent), m_translator(InputEventTranslatorFactory::create()),
      m_recorder(std::make_shared<SpecialKeyHandle>(nullptr))
{
    setEnabled(false);
    installEventFilter(this);
    m_recorder->setIsQuasiComposing(false);
}

AbstractQuasiLineEdit::~AbstractQuasiLineEdit()
{
    removeNativeFilter();
}

bool AbstractQuasiLineEdit::isRecording() const
{
    return m_recorder->getIsQuasiComposing();
}

void AbstractQuasiLineEdit::performConnects()
{
    connect(m_recorder.get(), &SpecialKeyHandle::signalBeginQuasiSequence, this,
            &AbstractQuasiLineEdit::slotBeginQuasiSequence, Qt::DirectConnection);
    connect(m_recorder.get(), &SpecialKeyHandle::signalEndQuasiSequence, this,
            &AbstractQuasiLineEdit::slotEndQuasiSequence, Qt::DirectConnection);
    connect(m_recorder.get(), &SpecialKeyHandle::signalAddTextToSequence, this,
            &AbstractQuasiLineEdit::slotAddTextToSequence, Qt::DirectConnection);
}

void AbstractQuasiLineEdit::setQuasiSequenceText(const QString& text)
{
    setText(text);
    m_recorder->setKeySequence(text);
    repaint();
    clearFocus();
}

void AbstractQuasiLineEdit::slotCreateQuasiSequence()
{
    if (!isEnabled()) {
        setEnabled(true);
    }
    selectAll();
    if (!hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
    // The native filter comes with the focus; a field that had it already still needs it.
    installNativeFilter();
    // What the field shows is the current sequence, however it was set: it is the one to restore.
    m_recorder->setKeySequence(text());
    m_recorder->createQuasiSequence();
}

void AbstractQuasiLineEdit::slotBeginQuasiSequence() {}

void AbstractQuasiLineEdit::slotAddTextToSequence()
{
    if (isRecording()) {
        setText(m_recorder->getKeySequence());
        repaint();
    }
}

void AbstractQuasiLineEdit::slotEndQuasiSequence()
{
    m_recorder->setIsQuasiComposing(false);
    updateQuasiSequence();
    clearFocus();
}

void AbstractQuasiLineEdit::updateQuasiSequence()
{
    m_enteredSequence = m_recorder->getKeySequence();
}

void AbstractQuasiLineEdit::recoverQuasiSequence()
{
    m_recorder->setIsQuasiComposing(false);
    m_recorder->setKeySequenceToOriginal();
    setText(m_recorder->getKeySequence());
}

void AbstractQuasiLineEdit::cleanQuasiSequence()
{
    m_recorder->setDisableOnFocusOutEvent(true);
    recoverQuasiSequence();
    slotEndQuasiSequence();
}

void AbstractQuasiLineEdit::installNativeFilter()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!m_filterInstalled && dispatcher != nullptr) {
        dispatcher->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
}

void AbstractQuasiLineEdit::removeNativeFilter()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (m_filterInstalled && dispatcher != nullptr) {
        dispatcher->removeNativeEventFilter(this);
    }
    m_filterInstalled = false;
}

bool AbstractQuasiLineEdit::nativeEventFilter(const QByteArray&, void* message, long*)
{
    const InputEventPtr event = m_translator->translate(message);
    if (!isRecording()) {
        return false;
    }
    if (event->type == InputEvent::KeyDown || event->type == InputEvent::KeyUp) {
        LOG_DEBUG("AbstractQuasiLineEdit: key " << (event->type == InputEvent::KeyDown ? "down" : "up") << " value "
                                                << static_cast<int>(event->keyValue) << " code "
                                                << event->nativeKeyCode);
    }
    return m_recorder->handleInputEvent(event);
}

bool AbstractQuasiLineEdit::recordKeyEvent(QKeyEvent* event)
{
    if (!isRecording()) {
        return false;
    }
    m_recorder->handleInputEvent(m_translator->translate(event));
    return true;
}

void AbstractQuasiLineEdit::keyPressEvent(QKeyEvent* event)
{
    // Not typed into: outside a recording the field takes no keys.
    recordKeyEvent(event);
    event->accept();
}

void AbstractQuasiLineEdit::keyReleaseEvent(QKeyEvent* event)
{
    recordKeyEvent(event);
    event->accept();
}

void AbstractQuasiLineEdit::focusInEvent(QFocusEvent* event)
{
    installNativeFilter();
    CustomLineEdit::focusInEvent(event);
}

void AbstractQuasiLineEdit::focusOutEvent(QFocusEvent* event)
{
    removeNativeFilter();
    if (isRecording()) {
        recoverQuasiSequence();
    }
    if (m_recorder->getDisableOnFocusOutEvent()) {
        setEnabled(false);
    }
    m_recorder->focusOutEvent(event);
    QCoreApplication::processEvents();
    CustomLineEdit::focusOutEvent(event);
}

bool AbstractQuasiLineEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::FocusOut && isRecording()) {
        m_recorder->setDisableOnFocusOutEvent(true);
        m_recorder->releaseKeybd();
        removeNativeFilter();
        deselect();
        clearFocus();
        setEnabled(false);
        return true;
    }
    return CustomLineEdit::eventFilter(watched, event);
}

void AbstractQuasiLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    m_recorder->mouseReleaseEvent(event);
    CustomLineEdit::mouseReleaseEvent(event);
}
