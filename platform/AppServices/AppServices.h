#pragma once

// The application services the portable code asks of the platform: where the executable lives,
// opening a file with its default application, presentation options, closing and minimising
// native windows, activities that keep the system from throttling the program while it
// connects, whether the process runs translated, and setting the pointer again where it is.
//
// Threads: startActivity, endActivity, getProcessPath and isEmulated from any thread; the
// others act on windows or the pointer and belong to the UI thread. Nothing throws.

#include <string>

namespace Utilities {

// The directory holding the running executable, without a trailing separator; empty when the
// path cannot be had.
std::string getProcessPath();
// Brings the application with that process id to the front; true when the platform did so.
bool bringToFront(unsigned pid);
// Opens the file (UTF-8 path) with its default application, without a shell; false when the
// file does not exist or the platform refused.
bool openFile(const std::string& path);
// Opens the file with the named application (started directly, never through a shell).
bool openFileWithApplication(const std::string& path, const std::string& application);
void launchMissionControlPreferences();
// view: the native id of a widget (QWidget::winId()).
void allowMinimizeForFramelessWindow(unsigned long long view);
void closeWindow(unsigned long long view);
// Auto-hides the menu bar and the Dock (presentation 5) only when both flags are true, else
// restores the default presentation (0).
void autoHideMenuAndDock(bool hideForWindowState, bool userWantsHiding);
// The presentation options last set (what the platform would show).
unsigned presentationOptions();
// Begins an activity under name (replacing, and ending, one already held under that name);
// always true.
bool startActivity(const std::string& name);
// Ends the activity held under name; false when there is none.
bool endActivity(const std::string& name);
// The reason text of the activity held under name, empty when none is held.
std::string activityReason(const std::string& name);
bool isEmulated();
// Sets the pointer again at the place it is, so that a cursor just given to the window under it
// shows at once. The place is not read first: a read and a set apart would put the pointer back
// where it was when the person moved it in between. False when there is no pointer (no display).
bool setPointerAgainWhereItIs();

} // namespace Utilities

namespace MacPlatform {

// Switches the platform's automatic window tabbing, where the platform knows it.
void setAllowsAutomaticWindowTabbing(bool allow);
bool allowsAutomaticWindowTabbing();

} // namespace MacPlatform
