#include "HotkeySequenceFilter.h"
#include "utilities/ThreadChecker.h"

#include <algorithm>

namespace {

// Codes of pointer and tablet activity, which only break a sequence.
constexpr int POINTER_ACTIVITY = 8;
constexpr int TABLET_ACTIVITY = 23;

// The release that ends a sequence begun with this press; -1 when the press is not a sided
// modifier.
int releaseOf(int code)
{
    switch (code) {
    case 0:
    case 2:
    case 9:
    case 11:
    case 15:
    case 17:
        return code + 1;
    default:
        return -1;
    }
}

} // namespace

SpecialKeySequenceFilter::SpecialKeySequenceFilter(QObject* parent) : QObject(parent) {}

SpecialKeySequenceFilter::~SpecialKeySequenceFilter() = default;

SpecialKeyVerdict SpecialKeySequenceFilter::handleSpecialKey(int code)
{
    TELVANE_ASSERT_UI_THREAD();
    // An automatic repeat of the key just matched is not a new step unless asked for.
    if (code == m_lastKey && isAnyQuasiComposing() && !m_acknowledgeKeyRepeat) {
        return Ignore;
    }
    if (code == m_repeatGuardKey) {
        return Ignore;
    }
    m_lastKey = code;
    const bool wasComposed = isAnyQuasiComposed();
    const bool wasComposing = isAnyQuasiComposing();
    advanceSequences(code, wasComposed, wasComposing);
    SpecialKeyVerdict verdict = verdictAfterMatch(code, wasComposed, wasComposing);

    if (code == POINTER_ACTIVITY || code == TABLET_ACTIVITY) {
        verdict = wasComposing ? FlushAndIgnore : Ignore;
    } else if (verdict == Process && isAnyQuasiComposing() && !m_acknowledgeKeyRepeat) {
        // The first key went to the sender: its repeats must not reach it while it is held.
        m_repeatGuardKey = code;
        return verdict;
    }
    if (code == m_releaseKey) {
        m_repeatGuardKey = -1;
    }
    return verdict;
}

void SpecialKeySequenceFilter::advanceSequences(int code, bool wasComposed, bool wasComposing)
{
    // Indexed, not iterated: a slot connected to the signals may reset the sequences (never add or
    // remove one) while the loop runs.
    for (std::size_t i = 0; i < m_sequences.size(); ++i) {
        QuasiSequence& sequence = m_sequences[i];
        const unsigned step = static_cast<unsigned>(m_stepIndex);
        if (!wasComposed && !wasComposing) {
            if (sequence.isKey(static_cast<unsigned>(code), step)) {
                sequence.setStateIsComposing();
                const int release = releaseOf(code);
                if (release != -1) {
                    m_releaseKey = release;
                }
            }
        } else if (wasComposed && code == m_releaseKey) {
            if (sequence.getIsComposed()) {
                emit signalQuasiSequenceDeactivated(sequence.getId());
            }
        } else if (sequence.getIsComposing()) {
            if (sequence.isKey(static_cast<unsigned>(code), step)) {
                if (sequence.isFinalIndex(step)) {
                    sequence.setStateIsComposed();
                    emit signalQuasiSequenceActivated(sequence.getId());
                }
            } else {
                sequence.reset();
            }
        }
    }
}

SpecialKeyVerdict SpecialKeySequenceFilter::verdictAfterMatch(int code, bool wasComposed, bool wasComposing)
{
    if (wasComposed && code == m_releaseKey) {
        resetQuasiSequences();
        return m_processFirstKey ? Process : Ignore;
    }
    if (isAnyQuasiComposed()) {
        ++m_stepIndex;
        return ClearHeld;
    }
    if (isAnyQuasiComposing()) {
        const bool firstStep = m_stepIndex == 0;
        ++m_stepIndex;
        return firstStep && m_processFirstKey ? Process : Hold;
    }
    if (wasComposing) {
        resetQuasiSequences();
        return FlushAndProcess;
    }
    return Process;
}

SpecialKeyVerdict SpecialKeySequenceFilter::handleRegularKey()
{
    TELVANE_ASSERT_UI_THREAD();
    if (!isAnyQuasiComposing()) {
        return Process;
    }
    emitDeactivatedForComposed();
    resetQuasiSequences();
    return FlushAndProcess;
}

SpecialKeyVerdict SpecialKeySequenceFilter::handleQuasiKey(unsigned short keyCode)
{
    TELVANE_ASSERT_UI_THREAD();
    emit signalQuasiKey(keyCode);
    return Consumed;
}

void SpecialKeySequenceFilter::addQuasiSequence(const QuasiSequence& sequence)
{
    removeQuasiSequence(sequence.getId());
    m_sequences.push_back(sequence);
}

void SpecialKeySequenceFilter::removeQuasiSequence(int id)
{
    const auto it = std::find_if(m_sequences.begin(), m_sequences.end(),
                                 [id](const QuasiSequence& sequence) { return sequence.getId() == id; });
    if (it != m_sequences.end()) {
        m_sequences.erase(it);
    }
}

void SpecialKeySequenceFilter::enableQuasiMode()
{
    m_quasiState = 1;
}

void SpecialKeySequenceFilter::disableQuasiMode()
{
    m_quasiState = 0;
    resetQuasiSequences();
}

void SpecialKeySequenceFilter::backoutQuasiState()
{
    emitDeactivatedForComposed();
    resetQuasiSequences();
}

void SpecialKeySequenceFilter::emitDeactivatedForComposed()
{
    for (std::size_t i = 0; i < m_sequences.size(); ++i) {
        if (m_sequences[i].getIsComposed()) {
            emit signalQuasiSequenceDeactivated(m_sequences[i].getId());
        }
    }
}

bool SpecialKeySequenceFilter::isAnyQuasiComposing() const
{
    return std::any_of(m_sequences.begin(), m_sequences.end(),
                       [](const QuasiSequence& sequence) { return sequence.getIsComposing(); });
}

bool SpecialKeySequenceFilter::isAnyQuasiComposed() const
{
    return std::any_of(m_sequences.begin(), m_sequences.end(),
                       [](const QuasiSequence& sequence) { return sequence.getIsComposed(); });
}

void SpecialKeySequenceFilter::setQuasiReleaseKey(int code)
{
    m_releaseKey = code;
}

void SpecialKeySequenceFilter::resetQuasiSequences()
{
    m_stepIndex = 0;
    for (QuasiSequence& sequence : m_sequences) {
        sequence.reset();
    }
    m_lastKey = -1;
    m_repeatGuardKey = -1;
}
