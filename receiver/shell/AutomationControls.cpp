#include "AutomationControls.h"

#include "utilities/Exception.h"

#include <mutex>

namespace Receiver {

namespace {

class NullAutomationControls : public AutomationControls {
public:
    void start() override { m_isAppConnected = true; }
    void wait() override {}
    void enableReceiverApp(IReceiverApplication*) override {}
    void disableReceiverApp() override {}
    std::string getEndpoint() override { return {}; }
};

std::mutex s_mutex;
std::shared_ptr<AutomationControls> s_instance;
AutomationControls::Factory s_iceFactory;

} // namespace

std::atomic<bool> AutomationControls::m_isAppConnected{false};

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
    std::shared_ptr<AutomationControls> previous;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        previous = std::move(s_instance);
        m_isAppConnected = false;
        s_instance = std::move(controls);
    }
    previous.reset();
}

void AutomationControls::destroy()
{
    std::shared_ptr<AutomationControls> previous;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        previous = std::move(s_instance);
        m_isAppConnected = false;
    }
    previous.reset();
}

void AutomationControls::setIceFactory(Factory factory)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_iceFactory = std::move(factory);
}

std::shared_ptr<AutomationControls> AutomationControls::makeIceInstance()
{
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        factory = s_iceFactory;
    }
    if (!factory) {
        throw Utilities::Exception("the Ice automation interface is not part of this program");
    }
    return factory();
}

} // namespace Receiver
