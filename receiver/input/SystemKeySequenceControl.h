#pragma once

#include <string>

namespace Receiver {

// The controls of the hotkey-sequence filter, offered along the road from the settings to the
// accepting keyboard controller. Called on the UI thread.
class SpecialKeySequenceControl {
public:
    virtual ~SpecialKeySequenceControl() = default;

    virtual void addSpecialKeySequence(const std::string& sequence, int id) = 0;
    virtual void removeSpecialKeySequence(int id) = 0;
    virtual void enableFirstKeyPassthroughForSpecialSequences() = 0;
    virtual void disableFirstKeyPassthroughForSpecialSequences() = 0;
    virtual void enableKeyRepeatForSpecialSequences() = 0;
    virtual void disableKeyRepeatForSpecialSequences() = 0;
};

} // namespace Receiver
