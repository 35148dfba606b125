#pragma once

namespace Receiver {

// Registers how automation mode is set up, for the program entry to call when the command line
// asks for it: the application-servant factory is installed, then the Ice automation controls are
// made with the callback time-out of "Program.Automation.Ice.CallbackTimeout" (milliseconds).
// Main thread, before the command line is acted on.
void registerIceAutomation();

} // namespace Receiver
