/*
 * Turns each connection event into a translated text with a message type and queues it for the
 * receivers. Texts that name a host pass through issueWithHost first; all of them then reach
 * issueStatusEvent, which builds the event, and postStatusEvent, which copies it to each receiver.
 * The calls return before anything is handled, since delivery waits for the event loop of the
 * receiver's thread.
 */
#include "ZqStatusHandler.h"

#include <QCoreApplication>

namespace {

// Looks the text up at run time; Qt returns the source text itself when no translation is found.
QString translated(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

} // namespace

// Takes both forms untranslated and translates just the one it uses. QT_TRANSLATE_NOOP at the
// callers merely marks the literals for extraction and leaves them unchanged.
void ZqStatusHandler::issueWithHost(const char* longForm, const char* shortForm, const char* host,
                                    StatusMessageType type)
{
    // Only null selects the short form; an empty host still takes the long one and leaves a
    // trailing space.
    if (host == nullptr) {
        issueStatusEvent(translated(shortForm), type);
        return;
    }
    // The host always follows the translated words, as in "Connecting to studio", so a translation
    // cannot move it.
    const QByteArray text = translated(longForm).toUtf8() + ' ' + QByteArray(host);
    // Host names may be international; every form is read back as UTF-8, as it was made.
    issueStatusEvent(QString::fromUtf8(text), type);
}

void ZqStatusHandler::connecting(const char* host)
{
    issueWithHost(QT_TRANSLATE_NOOP("QObject", "Connecting to"), QT_TRANSLATE_NOOP("QObject", "Connecting"), host,
                  STATUS_IN_PROGRESS);
}

void ZqStatusHandler::connected(const char* host)
{
    // The trailing space in the short form belongs to the lookup key; dropping it here alone would
    // lose the match with existing translations.
    issueWithHost(QT_TRANSLATE_NOOP("QObject", "Connected to"), QT_TRANSLATE_NOOP("QObject", "Connected "), host,
                  STATUS_FINAL);
}

void ZqStatusHandler::disconnecting(const char* host)
{
    issueWithHost(QT_TRANSLATE_NOOP("QObject", "Disconnecting from"), QT_TRANSLATE_NOOP("QObject", "Disconnecting"),
                  host, STATUS_FINAL);
}

void ZqStatusHandler::disconnected(const char* host)
{
    issueWithHost(QT_TRANSLATE_NOOP("QObject", "Disconnected from"), QT_TRANSLATE_NOOP("QObject", "Disconnected "),
                  host, STATUS_FINAL);
}

void ZqStatusHandler::authenticating()
{
    issueStatusEvent(translated("Authenticating"), STATUS_IN_PROGRESS);
}

void ZqStatusHandler::authorizing()
{
    issueStatusEvent(translated("Authorizing"), STATUS_IN_PROGRESS);
}

void ZqStatusHandler::authenticationFailed()
{
    issueStatusEvent(translated("Authentication Failed"), STATUS_FINAL);
}

void ZqStatusHandler::authorizationFailed()
{
    issueStatusEvent(translated("Authorization Failed"), STATUS_FINAL);
}

void ZqStatusHandler::connectionFailed()
{
    issueStatusEvent(translated("Unable to Connect to Sender"), STATUS_FINAL);
}

void ZqStatusHandler::vantorConsoleEnabled()
{
    issueStatusEvent(translated("Unable to Connect to Sender (VANTOR Console Enabled)"), STATUS_FINAL);
}

void ZqStatusHandler::connectTimeout()
{
    issueStatusEvent(translated("Unable to Connect to Sender (Connect Timeout)"), STATUS_FINAL);
}

void ZqStatusHandler::dnsLookupFailed()
{
    issueStatusEvent(translated("Unable to Connect to Sender (DNS Lookup of Hostname Failed)"), STATUS_FINAL);
}

void ZqStatusHandler::authenticationCancelled()
{
    // Receivers still get a final event, only with an empty text.
    issueStatusEvent(QString(), STATUS_FINAL);
}

void ZqStatusHandler::displayRefused(const std::string& display)
{
    // The name is filled in after translation, so a translation may place %1 where its word order
    // needs it.
    issueStatusEvent(translated("Display Refused (%1)").arg(QString::fromUtf8(display.c_str())), STATUS_FINAL, true);
}

void ZqStatusHandler::issueStatusEvent(const QString& text, StatusMessageType type, bool givesWay)
{
    // This event is only a pattern on the stack; postStatusEvent queues copies, so it may end with
    // this call.
    postStatusEvent(ZqStatusEvent(text.toUtf8().toStdString(), type, givesWay));
}

void ZqStatusHandler::postStatusEvent(const ZqStatusEvent& event)
{
    for (QObject* receiver : m_receivers) {
        // Qt takes ownership of a posted event and deletes it after delivery, so each receiver
        // needs its own heap object; sharing one would delete it twice. The copy is built field by
        // field, and a field added to ZqStatusEvent must be passed on here too.
        QCoreApplication::postEvent(
            receiver, new ZqStatusEvent(event.getStatus(), event.getStatusMessageType(), event.givesWay()));
    }
}
