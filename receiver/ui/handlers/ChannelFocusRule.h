#pragma once

#include <utility>
#include <vector>

namespace Receiver {

// Which sessions' audio or microphone channel a switch reaches, as (session id, on) pairs in the
// order of the channel table. channelIds are the ids of the sessions that hold the channel, in
// session-id order; focusedId is the session of the display window with the focus, -1 for none.
class ChannelFocusRule {
public:
    using Targets = std::vector<std::pair<int, bool>>;

    // Switching the channel on or off: with exactly one session the first channel of the table;
    // without follow-focus every channel; with it only the focused session's.
    static Targets forSwitch(int sessionCount, bool followsFocus, int focusedId, const std::vector<int>& channelIds,
                             bool on);
    // Switching follow-focus: off gives every audio channel the audio switch; on gives the
    // focused session's channel the switch, if that session is connected, and turns every other
    // channel off; nothing while no window has the focus.
    static Targets forFollowFocus(bool follows, bool audioEnabled, int focusedId, bool focusedConnected,
                                  const std::vector<int>& channelIds);
};

} // namespace Receiver
