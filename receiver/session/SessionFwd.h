#pragma once

#include <memory>

namespace MediaStream {
class IVideoStreamObserver;
class ICursorStreamObserver;
} // namespace MediaStream

namespace Receiver {
class IReceiverSession;
class ReceiverSession;
class IDisplayModel;
// The channel-session wrappers; the session hands out plain pointers it owns.
class AudioSession;
class MicSession;
class UsbSession;
class KeybdMouseSession;
class PenSession;
class SmartcardSession;
class ClipboardSession;
// The legacy callback object and the media-stream observers of a session.
class ReceiverImpl;
class CursorStreamAdapter;
class VideoStreamAdapter;

using IReceiverSessionPtr = std::shared_ptr<IReceiverSession>;
} // namespace Receiver
