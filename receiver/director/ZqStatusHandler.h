#pragma once

#include "receiver/ui/controlpanel/ZqStatusEvent.h"

#include <QList>
#include <QObject>
#include <QString>

#include <string>

// Makes the connection status texts ("Connecting to" a sender, "Authenticating", the failures) and
// posts each one as a ZqStatusEvent to every receiver, in list order, each receiver with an event of
// its own. The texts are translated in the context "QObject"; a null host gives the short form. The
// receivers (not owned) are set up before the handler is used from other threads and outlive it;
// after that every operation may be called from any thread.
class ZqStatusHandler {
public:
    void addReceiver(QObject* receiver) { m_receivers.append(receiver); }
    const QList<QObject*>& receivers() const { return m_receivers; }

    void connecting(const char* host);
    void connected(const char* host);
    void disconnecting(const char* host);
    void disconnected(const char* host);
    void authenticating();
    void authorizing();
    void authenticationFailed();
    void authorizationFailed();
    void connectionFailed();
    void vantorConsoleEnabled();
    void connectTimeout();
    void dnsLookupFailed();
    void authenticationCancelled();
    // A display of a connected session refused; display names it as the log does (UTF-8). The text
    // gives way to any later one (ZqStatusEvent).
    void displayRefused(const std::string& display);

    void issueStatusEvent(const QString& text, StatusMessageType type, bool givesWay = false);
    // Posts a copy of event to every receiver; the caller keeps event.
    void postStatusEvent(const ZqStatusEvent& event);

private:
    void issueWithHost(const char* longForm, const char* shortForm, const char* host, StatusMessageType type);

    QList<QObject*> m_receivers;
};
