#pragma once

// The property tests' name for the shared log capture.
#include "utilities/Log/testing/LogCapture.h"

using LogCapture = Utilities::Testing::LogCapture;
