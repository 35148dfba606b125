#pragma once

#include "Properties/PropertiesSystem.h"

#include <memory>

namespace Security {
namespace Testing {

// The two settings the store's chain checks read (a chain of at most four, names checked), in a
// property system of their own published as the global one. The caller clears the global
// instance when done.
std::shared_ptr<Utilities::PropertiesSystem> installTrustSettings();

} // namespace Testing
} // namespace Security
