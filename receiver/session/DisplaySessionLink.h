#pragma once

#include "receiver/display/IDisplaySession.h"

#include <QPointer>

namespace Receiver {

class IReceiverSession;

// The display side's face of a receiver session: the display model and view are made before
// their session (the session is given them), so they are handed this link, which is bound to
// the session once it exists and forwards each call to it. Until then, and after the session is
// gone, queries answer "nothing": not connected, no size, no channels, no displays; requests do
// nothing. The decoder's thread count is the exception: the decoder state reads it while the
// model is made, so the link answers the setting "Decoder.ThreadPoolSize" every session answers. The session's
// connection-ok and warning signals come out of the link as its own, on the thread that emitted them (the session's
// connection-status thread).
//
// Bind and unbind on the UI thread, before the session's threads run; queries on any thread.
class DisplaySessionLink : public IDisplaySession {
    Q_OBJECT

public:
    DisplaySessionLink() = default;
    ~DisplaySessionLink() override;

    // One session at a time; null unbinds.
    void bind(IReceiverSession* session);
    IReceiverSession* session() const { return m_session.data(); }

    int getId() override;
    bool isConnected() const override;
    int getMaxNumberOfThreads() const override;
    void getDisplayResolution(int* width, int* height) override;
    void decrementNumImageRequests() override;
    Utilities::IConnectionStatisticsProviderPtr getConnectionStatisticsProvider() override;
    KeybdMouseSession* getKeybdMouseSession() override;
    bool isMatchReceiverResolutionEnabled() override;
    bool isMatchReceiverPhysicalDisplaysEnabled() override;
    bool isCodecLossless() override;
    void pauseVideoStream() override;
    void resumeVideoStream() override;
    bool getScreenResolutionUpdated() override;
    void setScreenResolutionUpdated(bool updated) override;
    void sync() override;
    OrvDisplayInt::Displays getInternalDisplays(int x, int y, int width, int height) override;
    void setDisplayResolution(const OrvDisplayInt::Displays& displays) override;
    void requestDisplayResolution(const OrvDisplayInt::Displays& displays,
                                  std::function<void(std::exception_ptr refusal)> done) override;
    void askDisplayResolution(std::function<void(bool answered, int width, int height)> answer) override;

private:
    QPointer<IReceiverSession> m_session;
    QMetaObject::Connection m_ok;
    QMetaObject::Connection m_warning;
};

} // namespace Receiver
