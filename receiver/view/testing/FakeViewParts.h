#pragma once

// What a display view needs around it in a test: a fake session, a display model of the six
// component fakes, and the touch preference the view's constructor looks up. Construct it before
// the view (as a base listed before DisplayView, or a member declared before it).

#include "crestal/CrestalRegistry.h"
#include "receiver/display/DisplayModel.h"
#include "receiver/display/testing/FakeReceiverSession.h"
#include "receiver/display/testing/FakeStateComponents.h"
#include "receiver/system/TouchPreference.h"

#include <memory>

namespace Receiver {
namespace Testing {

// A touch preference whose no-delay mode the test chooses.
class FixedTouchPreference : public TouchPreference {
public:
    explicit FixedTouchPreference(bool noDelay) : m_noDelay(noDelay) {}
    bool isNoDelayModeEnabled() const override { return m_noDelay; }

private:
    bool m_noDelay;
};

// Registers a touch preference with the given no-delay mode (replacing any earlier one).
inline void registerTouchPreference(bool noDelay)
{
    Crestal::CrestalRegistry::instance()->add(TouchPreference::m_crestalName,
                                              std::make_shared<FixedTouchPreference>(noDelay));
}

struct FakeViewParts {
    explicit FakeViewParts(bool touchNoDelay = false)
    {
        registerTouchPreference(touchNoDelay);
        model = std::make_shared<DisplayModel>(session, fakeComponentMakers(&journal));
    }

    template <typename I> I& component() { return model->getComponent<I>(); }

    FakeReceiverSession session;
    ComponentJournal journal;
    std::shared_ptr<DisplayModel> model;
};

} // namespace Testing
} // namespace Receiver
