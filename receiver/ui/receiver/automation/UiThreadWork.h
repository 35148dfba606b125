#pragma once

#include <functional>

namespace OrvTelvane {

// Runs work on the UI thread and waits until it has run: at once when called on the UI thread,
// otherwise posted to the Qt application and waited for (checked at least every 80 ms). False when
// the work could not run because the user interface has ended. An exception of the work is
// logged and ends there. The work must not outlive what it captures: it runs before this returns
// or never.
bool runOnUiThread(const std::function<void()>& work);

} // namespace OrvTelvane
