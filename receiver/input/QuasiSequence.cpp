#include "QuasiSequence.h"

#include <QRegularExpression>
#include <QStringList>

#include <map>

const QString QuasiSequence::UP = QStringLiteral("UP");
const QString QuasiSequence::DOWN = QStringLiteral("DOWN");
const QString QuasiSequence::LCTRL = QStringLiteral("LCTRL");
const QString QuasiSequence::LALT = QStringLiteral("LALT");
const QString QuasiSequence::LSHIFT = QStringLiteral("LSHIFT");
const QString QuasiSequence::RCTRL = QStringLiteral("RCTRL");
const QString QuasiSequence::RALT = QStringLiteral("RALT");
const QString QuasiSequence::RSHIFT = QStringLiteral("RSHIFT");
const QString QuasiSequence::SHIFT = QStringLiteral("SHIFT");
const QString QuasiSequence::ALT = QStringLiteral("ALT");
const QString QuasiSequence::CTRL = QStringLiteral("CTRL");
const QString QuasiSequence::SPACE = QStringLiteral("SPACE");
const QString QuasiSequence::END = QStringLiteral("END");

namespace {

QStringList stepsOf(const QString& text, const QString& separator)
{
    return text.split(separator, Qt::SkipEmptyParts);
}

} // namespace

QuasiSequence::QuasiSequence(const QString& text, const QString& separator, int id) : m_id(id)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const QStringList steps = stepsOf(text, separator);
    for (int i = 0; i < steps.size(); ++i) {
        const QStringList words = steps[i].split(whiteSpace, Qt::SkipEmptyParts);
        const QString keyWord = words.size() == 2 ? words[0].toUpper() : QString();
        const QString directionWord = words.size() == 2 ? words[1].toUpper() : QString();
        // A sequence is typed while its first key is held, so it can start neither with a
        // release nor with Space, which is no modifier.
        if (i == 0 && (keyWord == SPACE || directionWord == UP)) {
            return;
        }
        const int code = stepCode(keyWord, directionWord);
        if (code != -1) {
            m_keys.push_back(code);
        }
    }
}

int QuasiSequence::stepCode(const QString& keyWord, const QString& directionWord)
{
    static const std::map<QString, std::pair<int, int>> codes{
        {LSHIFT, {0, 1}}, {RSHIFT, {2, 3}}, {SHIFT, {4, 5}},  {SPACE, {6, 7}}, {LCTRL, {9, 10}}, {RCTRL, {11, 12}},
        {CTRL, {13, 14}}, {LALT, {15, 16}}, {RALT, {17, 18}}, {ALT, {19, 20}}, {END, {21, 22}}};
    if (directionWord != DOWN && directionWord != UP) {
        return -1;
    }
    const auto key = codes.find(keyWord);
    if (key == codes.end()) {
        return -1;
    }
    return directionWord == DOWN ? key->second.first : key->second.second;
}

void QuasiSequence::reset()
{
    m_isComposing = false;
    m_isComposed = false;
}

void QuasiSequence::setStateIsComposing()
{
    m_isComposing = true;
}

void QuasiSequence::setStateIsComposed()
{
    m_isComposing = false;
    m_isComposed = true;
}

bool QuasiSequence::isKey(unsigned code, unsigned index) const
{
    if (index >= m_keys.size()) {
        return false;
    }
    return isSideIndependentKeyMatch(code, index) || static_cast<int>(code) == m_keys[index];
}

bool QuasiSequence::isSideIndependentKeyMatch(unsigned code, unsigned index) const
{
    switch (m_keys.at(index)) {
    case 4:
        return code == 0 || code == 2;
    case 5:
        return code == 1 || code == 3;
    case 13:
        return code == 9 || code == 11;
    case 14:
        return code == 10 || code == 12;
    case 19:
        return code == 15 || code == 17;
    case 20:
        return code == 16 || code == 18;
    default:
        return false;
    }
}

bool QuasiSequence::isFinalIndex(unsigned index) const
{
    return m_keys.size() == static_cast<std::size_t>(index) + 1;
}

unsigned QuasiSequence::validateSequence(const QString& text, const QString& separator, unsigned minSteps,
                                         unsigned maxSteps)
{
    const QuasiSequence parsed(text, separator, 0);
    const unsigned steps = static_cast<unsigned>(stepsOf(text, separator).size());
    if (parsed.m_keys.size() != steps) {
        return StepDoesNotParse;
    }
    if (steps < minSteps) {
        return TooFewSteps;
    }
    if (steps > maxSteps) {
        return TooManySteps;
    }
    return Valid;
}
