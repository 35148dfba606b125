#pragma once

#include "utilities/Displays/DisplayProperties.h"
#include "utilities/Statistics/IConnectionStatisticsProvider.h"

#include <QObject>

#include <exception>
#include <functional>

namespace Receiver {

class KeybdMouseSession;

// What the display side uses of its receiver session, apart from the session's full interface so
// that display components and their tests depend on these calls only. The session object belongs to the UI
// thread; the queries are answered on any thread. signalConnectionOk and signalConnectionWarning
// come from the session's connection-status thread.
class IDisplaySession : public QObject {
    Q_OBJECT

public:
    explicit IDisplaySession(QObject* parent = nullptr) : QObject(parent) {}
    ~IDisplaySession() override = default;

    virtual int getId() = 0;
    virtual bool isConnected() const = 0;
    // The value of "Decoder.ThreadPoolSize".
    virtual int getMaxNumberOfThreads() const = 0;
    // The sender's current display size.
    virtual void getDisplayResolution(int* width, int* height) = 0;
    virtual void decrementNumImageRequests() = 0;
    virtual Utilities::IConnectionStatisticsProviderPtr getConnectionStatisticsProvider() = 0;
    // Null before the channel sessions were created.
    virtual KeybdMouseSession* getKeybdMouseSession() = 0;
    virtual bool isMatchReceiverResolutionEnabled() = 0;
    virtual bool isMatchReceiverPhysicalDisplaysEnabled() = 0;
    // The session's current image codec loses nothing (its quality cannot be changed).
    virtual bool isCodecLossless() = 0;
    virtual void pauseVideoStream() = 0;
    virtual void resumeVideoStream() = 0;
    virtual bool getScreenResolutionUpdated() = 0;
    virtual void setScreenResolutionUpdated(bool updated) = 0;
    // Records now as the sender's latest sign of activity.
    virtual void sync() = 0;
    // Display matching: the local monitors inside the virtual desktop (x, y, width, height) as a
    // layout, and the request of a layout from the sender (which may refuse it with the sender's
    // display exceptions). The sender's confirmation arrives on an Ice thread and sets the
    // screen-resolution-updated flag, so implementations keep that flag atomic.
    virtual OrvDisplayInt::Displays getInternalDisplays(int x, int y, int width, int height) = 0;
    virtual void setDisplayResolution(const OrvDisplayInt::Displays& displays) = 0;
    // The layout's request and the size's question without waiting, for the UI thread: each ends
    // once, through its callback (done with null or the sender's refusal; answer with whether the
    // sender told its size), on an Ice thread or on the calling thread. These defaults wait for
    // the synchronous forms, which suits a session that answers at once.
    virtual void requestDisplayResolution(const OrvDisplayInt::Displays& displays,
                                          std::function<void(std::exception_ptr refusal)> done)
    {
        std::exception_ptr refusal;
        try {
            setDisplayResolution(displays);
        } catch (...) {
            refusal = std::current_exception();
        }
        done(refusal);
    }
    virtual void askDisplayResolution(std::function<void(bool answered, int width, int height)> answer)
    {
        int width = 0;
        int height = 0;
        getDisplayResolution(&width, &height);
        answer(true, width, height);
    }

signals:
    void signalConnectionOk(IDisplaySession& session);
    void signalConnectionWarning(IDisplaySession& session);
};

} // namespace Receiver
