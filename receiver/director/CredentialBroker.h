#pragma once

#include "core/LegacyProtocol/LegacyProtocolTypes.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class QWidget;

namespace Receiver {

class IReceiverSession;

// The credentials a connect asks the director for: the session's saved user name and password
// (read in every stored format, and written back sealed when found in the clear or scrambled),
// an automation controller's answers, the user's answers in the login and change-password forms,
// and the PAM prompts, which only the sender the typed credentials were meant for gets answered
// from them. A wait for the user ends when its session disconnects or the program stops.
//
// Threads: the asking calls (usernamePassword, pamResponse, newPassword, askUser) run on the
// asking thread (a connect thread), which waits while the forms are shown on the UI thread;
// sessionEnding, stop and forgetShared on any thread.
class CredentialBroker {
public:
    // How the user is asked for a user name and password; ok false when cancelled or abandoned.
    using AskUser = std::function<void(IReceiverSession&, std::string& user, std::string& password, bool& ok)>;
    // The widget the change-password form shows its errors over (may give null).
    using ErrorParent = std::function<QWidget*()>;

    // ask defaults to the login form (askUser below); the director passes its own, which
    // a subclass of the director may answer in place of the form.
    explicit CredentialBroker(AskUser ask = {}, ErrorParent errorParent = {});
    CredentialBroker(const CredentialBroker&) = delete;
    CredentialBroker& operator=(const CredentialBroker&) = delete;

    // True when the session connects on start-up ("Session.<id>.IsConnectOnStartup") and this is
    // its first attempt.
    static bool isAutoLaunchEnabled(IReceiverSession& session);
    // The saved user name, password and format of a session ("Session.<id>.Username", ".Password",
    // ".PasswordFormat"), the format "Clear", "XOR" or "Encrypted". A password found in the clear
    // or scrambled is written back sealed ("Encrypted"). ok is set only when a password was found
    // and decoded: an unknown format or a password that cannot be decoded is logged with its
    // reason, leaves ok as it was and the password empty, so the user is asked.
    static void savedCredentials(int sessionId, std::string& user, std::string& password, bool& ok);
    // Decodes a saved hexadecimal text with the decoder of method ("XOR" or "CryptProtectData");
    // throws Utilities::Exception when the text is not hexadecimal or does not decode.
    static void decodePassword(const std::wstring& method, const std::string& stored, std::string& password);
    // Seals a password ("CryptProtectData", the user's own key) as hexadecimal text.
    static std::string sealPassword(const std::string& password);
    // Writes a session's saved password back sealed, in the property's own source; a failure is
    // logged and the saved password stays as it was.
    static void storeSealed(int sessionId, const std::string& password);

    // The sources in order: the saved settings (connect on start-up, first attempt only), an
    // automation controller that answers instead of dialogs, the user.
    void usernamePassword(IReceiverSession& session, bool& ok, std::string& user, std::string& password);
    // The same, and what was answered is kept for the PAM prompts of this session's sender.
    void sharedUsernamePassword(IReceiverSession& session, bool& ok);
    // A PAM prompt: style 0 asks for the password, any other for the user name. The automation
    // controller answers when installed; credentials kept for another sender are not offered,
    // the user is asked instead. Nothing kept and nobody asked leaves the response as it was.
    void pamResponse(IReceiverSession& session, const LegacyProtocol::PamMessage& message, std::string& response);
    // The change-password form; the passwords are written only when the user confirms.
    void newPassword(IReceiverSession& session, const std::string& title, bool& ok, std::string& user,
                     std::string& oldPassword, std::string& newPassword);
    // The login form for the session's sender; ok false when cancelled or abandoned.
    void askUser(IReceiverSession& session, std::string& user, std::string& password, bool& ok);

    // The kept credentials are forgotten: the next connect asks again.
    void forgetShared();
    // The session is disconnecting: its open waits for the user end unanswered.
    void sessionEnding(int sessionId);
    // The program is stopping: every open wait and every later one ends unanswered.
    void stop() { m_stopping = true; }
    bool isStopping() const { return m_stopping; }

    // The sender's address as the forms name it; empty without address.
    static std::string senderOf(IReceiverSession& session);

private:
    // What tells a wait of the session that nobody needs the answer any more.
    std::function<bool()> abandonedTest(IReceiverSession& session);
    void keepShared(const std::string& user, const std::string& password, const std::string& sender);

    AskUser m_askUser;
    ErrorParent m_errorParent;
    // The credentials typed for one sender, offered to that sender's PAM prompts only.
    std::mutex m_sharedLock;
    std::string m_sharedUser;
    std::string m_sharedPassword;
    std::string m_sharedSender;
    // Ends of each session (disconnects) and the program's stop, for the waits.
    std::mutex m_endsLock;
    std::map<int, unsigned> m_sessionEnds;
    std::atomic<bool> m_stopping{false};
};

} // namespace Receiver
