#include "ChannelFocusRule.h"

#include <algorithm>

namespace Receiver {

ChannelFocusRule::Targets ChannelFocusRule::forSwitch(int sessionCount, bool followsFocus, int focusedId,
                                                      const std::vector<int>& channelIds, bool on)
{
    Targets targets;
    if (sessionCount == 1) {
        if (!channelIds.empty()) {
            targets.emplace_back(channelIds.front(), on);
        }
        return targets;
    }
    if (!followsFocus) {
        for (int id : channelIds) {
            targets.emplace_back(id, on);
        }
        return targets;
    }
    if (focusedId >= 0 && std::find(channelIds.begin(), channelIds.end(), focusedId) != channelIds.end()) {
        targets.emplace_back(focusedId, on);
    }
    return targets;
}

ChannelFocusRule::Targets ChannelFocusRule::forFollowFocus(bool follows, bool audioEnabled, int focusedId,
                                                           bool focusedConnected, const std::vector<int>& channelIds)
{
    Targets targets;
    if (!follows) {
        for (int id : channelIds) {
            targets.emplace_back(id, audioEnabled);
        }
        return targets;
    }
    if (focusedId < 0) {
        return targets;
    }
    const bool focusedHasChannel =
        focusedConnected && std::find(channelIds.begin(), channelIds.end(), focusedId) != channelIds.end();
    if (focusedHasChannel) {
        targets.emplace_back(focusedId, audioEnabled);
    }
    for (int id : channelIds) {
        if (!(focusedHasChannel && id == focusedId)) {
            targets.emplace_back(id, false);
        }
    }
    return targets;
}

} // namespace Receiver
