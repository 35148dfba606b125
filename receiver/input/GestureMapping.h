#pragma once

// The records live with the gesture-to-action model.
#include "receiver/gestures/GestureMapping.h"
