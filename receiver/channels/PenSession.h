#pragma once

#include "receiver/channels/IDeviceFactoryHolder.h"
#include "receiver/channels/MacPenReceiverSessionIce.h"

#include <QObject>

// The receiver session's keeper of its pen channel: removes pen data left from an earlier
// connection, asks the device factory for the pen channel when built and to remove it when
// destroyed. UI thread; no lock.
namespace Receiver {

class PenSession : public QObject {
    Q_OBJECT
public:
    // The registry name of the pen system's sender data, dropped before a new pen device exists.
    static const char* const PEN_SENDER_DATA_NAME;

    // Throws what the device factory throws (IceUtil::NullHandleException without a factory).
    explicit PenSession(IDeviceFactoryHolder& session);
    ~PenSession() override;

    OrvPen::MacPenReceiverSessionIcePtr getPenSession() const { return m_penSession; }

public slots:
    // Throws IceUtil::NullHandleException without a channel.
    virtual void enable(bool on);

private:
    IDeviceFactoryHolder& m_session;
    OrvPen::MacPenReceiverSessionIcePtr m_penSession;
};

} // namespace Receiver
