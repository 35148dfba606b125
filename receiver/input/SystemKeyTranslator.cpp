#include "SystemKeyTranslator.h"

#include "KeyValues.h"

const int SpecialKeyTranslator::NOT_SPECIAL_KEY = -1;

SpecialKeyTranslator::SpecialKeyTranslator()
{
    for (const int keyValue :
         {OrvKeybdMouse::LeftShift, OrvKeybdMouse::RightShift, OrvKeybdMouse::LeftControl, OrvKeybdMouse::RightControl,
          OrvKeybdMouse::LeftAlt, OrvKeybdMouse::RightAlt, OrvKeybdMouse::Space, OrvKeybdMouse::End}) {
        m_specialKeyDictionary[keyValue] = getSpecialKeyDictionary(keyValue);
    }
}

std::map<bool, int> SpecialKeyTranslator::getSpecialKeyDictionary(int keyValue) const
{
    switch (keyValue) {
    case OrvKeybdMouse::LeftShift:
        return {{true, 0}, {false, 1}};
    case OrvKeybdMouse::RightShift:
        return {{true, 2}, {false, 3}};
    case OrvKeybdMouse::Space:
        return {{true, 6}, {false, 7}};
    case OrvKeybdMouse::LeftControl:
        return {{true, 9}, {false, 10}};
    case OrvKeybdMouse::RightControl:
        return {{true, 11}, {false, 12}};
    case OrvKeybdMouse::LeftAlt:
        return {{true, 15}, {false, 16}};
    case OrvKeybdMouse::RightAlt:
        return {{true, 17}, {false, 18}};
    case OrvKeybdMouse::End:
        return {{true, 21}, {false, 22}};
    default:
        return {};
    }
}

int SpecialKeyTranslator::translateKeyValueToSpecialKey(int keyValue, bool down) const
{
    const auto key = m_specialKeyDictionary.find(keyValue);
    if (key == m_specialKeyDictionary.end()) {
        return NOT_SPECIAL_KEY;
    }
    const auto code = key->second.find(down);
    return code != key->second.end() ? code->second : NOT_SPECIAL_KEY;
}
