#pragma once

#include "utilities/CMutex/CSignal.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>

struct OrvSystemEvent;

namespace Receiver {

// The program's Qt application: records the application folder, lets every native event pass,
// and keeps an exception thrown by an event handler from ending the event loop (it is logged at
// ERROR and the event counts as not handled). UI thread.
class Application : public QApplication, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // argc and argv must stay valid while the object exists. Sets Globals::APPLICATION_PATH.
    Application(int& argc, char** argv);
    ~Application() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;
    bool notify(QObject* receiver, QEvent* event) override;

    // Nothing raises it on this platform.
    OrvUtils::CSignal<OrvSystemEvent*> signalSystemEvent;

signals:
    void signalMappingNotify();
};

} // namespace Receiver
