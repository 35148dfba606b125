#include "AutomationControls.h"

#include <mutex>

namespace Receiver {

namespace {

class NullAutomationControls : public AutomationControls {
public:
    void enableReceiverApp(IReceiverApplication*) override {}
    void disableReceiverApp() override {}
    std::string getEndpoint() override { return {}; }
    void wait() override {}
};

std::mutex s_mutex;
std::shared_ptr<AutomationControls> s_instance;

} // namespace

std::shared_ptr<AutomationControls> AutomationControls::getInstance()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_instance) {
        s_instance = std::make_shared<NullAutomationControls>();
    }
    return s_instance;
}

void AutomationControls::setInstance(std::shared_ptr<AutomationControls> controls)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_instance = std::move(controls);
}

void AutomationControls::destroy()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_instance.reset();
}

} // namespace Receiver
