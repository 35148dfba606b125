/*
 * Lets headers pass InputEventPtr around without the full record and its includes.
 */
#pragma once

#include <memory>

struct InputEvent;
using InputEventPtr = std::shared_ptr<InputEvent>;
