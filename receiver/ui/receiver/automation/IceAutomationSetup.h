#pragma once

namespace Receiver {

// Registers how automation mode is set up, for the program entry to call when the command line
// asks for it: the application-servant factory is installed, then the Ice automation controls are
// made with a callback time-out of 10 s (tests shorten it with the environment variable
// TELVANE_AUTOMATION_CALLBACK_TIMEOUT_MS).
// Main thread, before the command line is acted on.
void registerIceAutomation();

} // namespace Receiver
