#pragma once

// What the desktop tells a program that it has just started: whether it activates the program
// and hands it, as a file-open event, the file it was opened with. Start-up runs its auto-launch
// detector for as long as this says to wait for the activation. Thread-safe; nothing throws.

#include <chrono>

namespace Platform {

// How long start-up waits for the desktop's activation of the program, so that a file-open event
// sent before it is seen. Zero where the desktop sends neither: the detector then takes only the
// events already queued and start-up goes on at once.
std::chrono::milliseconds launchActivationWait();

} // namespace Platform
