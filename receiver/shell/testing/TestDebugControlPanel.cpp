// A debug panel library for the shell's tests. It reports what is done to it through
// debugPanelTestRecord, which the test program exports. TEST_PANEL_NO_CREATE leaves out the
// creating export.
#include "receiver/shell/IDebugControlPanel.h"

#include <string>

extern "C" void debugPanelTestRecord(const char* event);

namespace {

class TestPanel : public IDebugControlPanel {
public:
    void setUp(const std::string& executableFolder, StatisticsProvider statistics) override
    {
        debugPanelTestRecord(
            ("setUp " + executableFolder + (statistics && statistics() ? " with" : " without") + " statistics")
                .c_str());
    }
    void view(const std::string&, const std::string&, const std::string&) override {}
    void shutDown() override {}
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
