#pragma once

#include "utilities/CMutex/CSignal.h"

#include <Ice/Initialize.h>

#include <QObject>

namespace Receiver {

class IUiDirector;

// The application as the UI director and the automation interface see it. signalExit's slots run
// synchronously on the emitting thread (the UI thread).
class IReceiverApplication : public QObject {
    Q_OBJECT
public:
    OrvUtils::CSignal<> signalExit;

    virtual int main(int& argc, char** argv, Ice::InitializationData& data) = 0;
    virtual int run(int argc, char** argv) = 0;
    // Not owned; null before run has created it.
    virtual IUiDirector* getDirector() = 0;
    // Starts the ordered shutdown; any thread.
    virtual void stop() = 0;

public slots:
    virtual void exit() = 0;
};

} // namespace Receiver
