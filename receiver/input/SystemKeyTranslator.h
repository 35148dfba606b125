#pragma once

#include <map>

// Maps a key value and its direction onto the special-key codes of the hotkey-sequence filter
// (shift, control, alt, space and end keys). Immutable after construction; any thread may read it.
class SpecialKeyTranslator {
public:
    static const int NOT_SPECIAL_KEY;

    SpecialKeyTranslator();

    // The codes of one key value by direction (true = down); empty for a key that is not special.
    std::map<bool, int> getSpecialKeyDictionary(int keyValue) const;
    // NOT_SPECIAL_KEY when the key value or the direction has no code.
    int translateKeyValueToSpecialKey(int keyValue, bool down) const;

private:
    std::map<int, std::map<bool, int>> m_specialKeyDictionary;
};
