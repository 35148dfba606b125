/*
 * Makes the XCB translator; each call returns a separate object with its own state.
 */
#include "InputEventTranslatorFactory.h"

#include "XcbInputEventTranslator.h"

std::shared_ptr<InputEventTranslator> InputEventTranslatorFactory::create()
{
    return std::make_shared<XcbInputEventTranslator>();
}
