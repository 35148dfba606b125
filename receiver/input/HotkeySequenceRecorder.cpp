#include "HotkeySequenceRecorder.h"

#include "InputEvent.h"
#include "QuasiSequence.h"

namespace {

constexpr int ERROR_TOO_FEW_STEPS = 18;
constexpr int ERROR_TOO_MANY_STEPS = 19;
constexpr int ERROR_INVALID_KEY = 20;
constexpr int ERROR_SPACE_FIRST = 21;
constexpr int ERROR_DOES_NOT_PARSE = 23;

int keyTypeOf(OrvKeybdMouse::KeyValues keyValue)
{
    switch (keyValue) {
    case OrvKeybdMouse::LeftAlt:
        return 6;
    case OrvKeybdMouse::RightAlt:
        return 7;
    case OrvKeybdMouse::LeftControl:
        return 4;
    case OrvKeybdMouse::RightControl:
        return 5;
    case OrvKeybdMouse::LeftShift:
        return 0;
    case OrvKeybdMouse::RightShift:
        return 1;
    case OrvKeybdMouse::Space:
        return 2;
    default:
        return -1;
    }
}

} // namespace

SpecialKeyHandle::SpecialKeyHandle(const char*) {}

SpecialKeyHandle::~SpecialKeyHandle() = default;

bool SpecialKeyHandle::handleInputEvent(InputEventPtr event)
{
    if (event->type != InputEvent::KeyDown && event->type != InputEvent::KeyUp) {
        return false;
    }
    SpecialKeyEvent step;
    step.keyType = keyTypeOf(event->keyValue);
    step.isInvalidKey = step.keyType == -1;
    step.isDown = event->type == InputEvent::KeyDown;
    step.isRepeat = event->isAutoRepeat && step.keyType == m_lastKeyType;
    handleSpecialKeyEvent(step);
    m_lastKeyType = step.keyType;
    return true;
}

void SpecialKeyHandle::handleSpecialKeyEvent(SpecialKeyEvent& event)
{
    if (event.isInvalidKey) {
        if (event.isDown) {
            emit signalDisplayErrorMessage(ERROR_INVALID_KEY);
        }
        return;
    }
    if (!anyQuasiKeysDown()) {
        beginQuasiSequence(event.keyType);
    }
    const QString name = countKey(event);
    if (!event.isDown && event.keyType == m_firstKey) {
        endQuasiSequence();
        return;
    }
    if (m_isQuasiComposing && !name.isNull() && !event.isRepeat) {
        addTextToSequence(name, event.isDown);
    }
}

QString SpecialKeyHandle::countKey(const SpecialKeyEvent& event)
{
    const int change = event.isDown ? 1 : -1;
    switch (event.keyType) {
    case 0:
    case 1:
        m_shiftDownCount += change;
        return event.keyType == 0 ? QStringLiteral("LShift") : QStringLiteral("RShift");
    case 4:
    case 5:
        m_ctrlDownCount += change;
        return event.keyType == 4 ? QStringLiteral("LCtrl") : QStringLiteral("RCtrl");
    case 6:
    case 7:
        m_altDownCount += change;
        return event.keyType == 6 ? QStringLiteral("LAlt") : QStringLiteral("RAlt");
    case 2:
        if (anyQuasiKeysDown()) {
            return QStringLiteral("Space");
        }
        if (event.isDown) {
            emit signalDisplayErrorMessage(ERROR_SPACE_FIRST);
        }
        return QString();
    default:
        return QString();
    }
}

void SpecialKeyHandle::createQuasiSequence()
{
    m_disableOnFocusOut = true;
    m_isQuasiComposing = true;
    m_originalSequence = m_keySequence;
}

void SpecialKeyHandle::beginQuasiSequence(int firstKey)
{
    m_firstKey = firstKey;
    m_originalSequence = m_keySequence;
    m_keySequence = QString();
    emit signalBeginQuasiSequence();
}

void SpecialKeyHandle::endQuasiSequence()
{
    if (checkSequence() == 0) {
        m_isQuasiComposing = false;
        emit signalEndQuasiSequence();
    }
}

bool SpecialKeyHandle::validateSequence()
{
    return checkSequence() == 0;
}

int SpecialKeyHandle::checkSequence()
{
    switch (QuasiSequence::validateSequence(m_keySequence, m_separator, MIN_STEPS, MAX_STEPS)) {
    case QuasiSequence::Valid:
        return 0;
    case QuasiSequence::TooFewSteps:
        emit signalDisplayErrorMessage(ERROR_TOO_FEW_STEPS);
        return ERROR_TOO_FEW_STEPS;
    case QuasiSequence::TooManySteps:
        emit signalDisplayErrorMessage(ERROR_TOO_MANY_STEPS);
        return ERROR_TOO_MANY_STEPS;
    default:
        emit signalDisplayErrorMessage(ERROR_DOES_NOT_PARSE);
        return ERROR_DOES_NOT_PARSE;
    }
}

void SpecialKeyHandle::addTextToSequence(const QString& name, bool isDown)
{
    if (!m_keySequence.isNull()) {
        m_keySequence += m_separator;
    }
    m_keySequence += name + (isDown ? m_downSuffix : m_upSuffix);
    emit signalAddTextToSequence();
}

void SpecialKeyHandle::setKeySequence(const QString& sequence)
{
    m_keySequence = sequence;
    m_isQuasiComposing = false;
}

bool SpecialKeyHandle::anyQuasiKeysDown() const
{
    return m_ctrlDownCount > 0 || m_altDownCount > 0 || m_shiftDownCount > 0;
}

void SpecialKeyHandle::focusOutEvent(QFocusEvent*)
{
    m_ctrlDownCount = 0;
    m_altDownCount = 0;
    m_shiftDownCount = 0;
    m_isQuasiComposing = false;
}
