// The presentation options where no windowing system can be asked: they are only recorded, so
// callers and tests read back what the platform would show.
#include "AppServices.h"

#include <atomic>

namespace Utilities {

namespace {
constexpr unsigned kAutoHideDockAndMenu = 1 + 4;
std::atomic<unsigned> g_presentation{0};
} // namespace

void autoHideMenuAndDock(bool hideForWindowState, bool userWantsHiding)
{
    g_presentation = (hideForWindowState && userWantsHiding) ? kAutoHideDockAndMenu : 0u;
}

unsigned presentationOptions()
{
    return g_presentation;
}

} // namespace Utilities
