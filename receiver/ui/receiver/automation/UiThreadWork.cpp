#include "UiThreadWork.h"

#include "utilities/CustomEvent.h"
#include "utilities/CustomEventInvoker.h"
#include "utilities/CustomEventObject.h"

namespace OrvTelvane {

namespace {

class UiWorkEvent : public Utilities::CustomEvent<UiWorkEvent> {};

class UiWorkObject : public Utilities::CustomEventObject {
public:
    explicit UiWorkObject(const std::function<void()>& work) : m_work(work) {}
    void customEvent_(QEvent*) override { m_work(); }

private:
    const std::function<void()>& m_work;
};

} // namespace

bool runOnUiThread(const std::function<void()>& work)
{
    UiWorkObject request(work);
    Utilities::CustomEventInvoker::invoke(&request, new UiWorkEvent());
    return request.wait();
}

} // namespace OrvTelvane
