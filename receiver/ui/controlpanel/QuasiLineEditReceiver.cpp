#include "QuasiLineEditReceiver.h"

#include <QKeyEvent>

namespace {

// X11 key symbols of the right-hand modifiers; other window systems report the left ones.
constexpr quint32 XK_SHIFT_R = 0xffe2;
constexpr quint32 XK_CONTROL_R = 0xffe4;
constexpr quint32 XK_ALT_R = 0xffea;

} // namespace

QuasiLineEditReceiver::QuasiLineEditReceiver(QWidget* parent) : CustomLineEdit(parent)
{
    setReadOnly(true);
}

void QuasiLineEditReceiver::slotCreateQuasiSequence()
{
    m_before = text();
    m_steps.clear();
    m_firstKey.clear();
    m_recording = true;
    clear();
    setFocus(Qt::OtherFocusReason);
}

QString QuasiLineEditReceiver::keyName(const QKeyEvent* event)
{
    const quint32 native = event->nativeVirtualKey();
    switch (event->key()) {
    case Qt::Key_Shift:
        return native == XK_SHIFT_R ? QStringLiteral("RShift") : QStringLiteral("LShift");
    case Qt::Key_Control:
        return native == XK_CONTROL_R ? QStringLiteral("RCtrl") : QStringLiteral("LCtrl");
    case Qt::Key_Alt:
        return native == XK_ALT_R ? QStringLiteral("RAlt") : QStringLiteral("LAlt");
    case Qt::Key_Space:
        return QStringLiteral("Space");
    default:
        return QString();
    }
}

void QuasiLineEditReceiver::keyPressEvent(QKeyEvent* event)
{
    if (!m_recording) {
        event->ignore();
        return;
    }
    event->accept();
    const QString name = keyName(event);
    if (name.isEmpty() || event->isAutoRepeat()) {
        return;
    }
    if (m_steps.isEmpty()) {
        if (name == QLatin1String("Space")) {
            return;
        }
        m_firstKey = name;
    }
    m_steps << name + QStringLiteral(" Down");
    setText(m_steps.join(QStringLiteral(", ")));
}

void QuasiLineEditReceiver::keyReleaseEvent(QKeyEvent* event)
{
    if (!m_recording) {
        event->ignore();
        return;
    }
    event->accept();
    const QString name = keyName(event);
    if (name.isEmpty() || event->isAutoRepeat() || m_steps.isEmpty()) {
        return;
    }
    if (name == m_firstKey) {
        finish(m_steps.size() > 1);
        return;
    }
    m_steps << name + QStringLiteral(" Up");
    setText(m_steps.join(QStringLiteral(", ")));
}

void QuasiLineEditReceiver::focusOutEvent(QFocusEvent* event)
{
    if (m_recording) {
        finish(false);
    }
    CustomLineEdit::focusOutEvent(event);
}

void QuasiLineEditReceiver::finish(bool keep)
{
    m_recording = false;
    if (!keep) {
        setText(m_before);
        return;
    }
    const QString sequence = m_steps.join(QStringLiteral(", "));
    setText(sequence);
    emit signalQuasiSequenceEntered(sequence);
}
