#pragma once

#include "utilities/Statistics/IConnectionStatisticsProvider.h"

#include <QObject>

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
    virtual void pauseVideoStream() = 0;
    virtual void resumeVideoStream() = 0;
    virtual bool getScreenResolutionUpdated() = 0;
    virtual void setScreenResolutionUpdated(bool updated) = 0;
    // Records now as the sender's latest sign of activity.
    virtual void sync() = 0;

signals:
    void signalConnectionOk(IDisplaySession& session);
    void signalConnectionWarning(IDisplaySession& session);
};

} // namespace Receiver
