/*
 * Hands each caller its own hook, typed only as KeyboardHook.
 */
#include "KeyboardHookFactory.h"

#include "NullKeyboardHook.h"

KeyboardHook* KeyboardHookFactory::createKeyboardHook()
{
    return new NullKeyboardHook();
}
