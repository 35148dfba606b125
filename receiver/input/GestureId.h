#pragma once

namespace Receiver {

// The touch gestures the receiver knows by name, in this order.
enum GestureId : int {
    OneFingerTap,
    TwoFingerTap,
    ThreeFingerTap,
    FourFingerTap,
    OneFingerPan,
    TwoFingerPan,
    ThreeFingerPan,
    FourFingerPan,
    OneFingerPress,
    TwoFingerPress,
    ThreeFingerPress,
    FourFingerPress,
    OneFingerDrag,
    TwoFingerDrag,
    ThreeFingerDrag,
    FourFingerDrag,
    OneFingerSwipeLeft,
    OneFingerSwipeRight,
    OneFingerSwipeUp,
    OneFingerSwipeDown,
    OneFingerSwipeAny,
    TwoFingerSwipeLeft,
    TwoFingerSwipeRight,
    TwoFingerSwipeUp,
    TwoFingerSwipeDown,
    TwoFingerSwipeAny,
    ThreeFingerSwipeLeft,
    ThreeFingerSwipeRight,
    ThreeFingerSwipeUp,
    ThreeFingerSwipeDown,
    ThreeFingerSwipeAny,
    FourFingerSwipeLeft,
    FourFingerSwipeRight,
    FourFingerSwipeUp,
    FourFingerSwipeDown,
    FourFingerSwipeAny,
};

} // namespace Receiver
