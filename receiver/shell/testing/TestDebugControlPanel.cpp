// A debug panel library for the shell's tests. It reports what is done to it through
// debugPanelTestRecord, which the test program exports; TEST_PANEL_RECORD_TO_STDERR makes it
// write each report as a line "debug panel: <event>" to standard error instead, for a test of the
// program itself. TEST_PANEL_NO_CREATE leaves out the creating export.
#include "receiver/shell/IDebugControlPanel.h"

#include <cstdio>
#include <string>

#ifdef TEST_PANEL_RECORD_TO_STDERR
namespace {
void debugPanelTestRecord(const char* event)
{
    std::fprintf(stderr, "debug panel: %s\n", event);
    std::fflush(stderr);
}
} // namespace
#else
extern "C" void debugPanelTestRecord(const char* event);
#endif

namespace {

class TestPanel : public IDebugControlPanel {
public:
    void setUp(const std::string& executableFolder, StatisticsProvider statistics) override
    {
        debugPanelTestRecord(
            ("setUp " + executableFolder + (statistics && statistics() ? " with" : " without") + " statistics")
                .c_str());
    }
    void view(const std::string& first, const std::string& second, const std::string& third) override
    {
        debugPanelTestRecord(("view " + first + " " + second + " " + third).c_str());
    }
    void shutDown() override { debugPanelTestRecord("shutDown"); }
};

} // namespace

#ifndef TEST_PANEL_NO_CREATE
extern "C" __attribute__((visibility("default"))) IDebugControlPanel* createDebugControlPanel()
{
    return new TestPanel;
}
#endif

extern "C" __attribute__((visibility("default"))) void destroyDebugControlPanel(IDebugControlPanel* panel)
{
    delete panel;
    debugPanelTestRecord("destroyed");
}
