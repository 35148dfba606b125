#include "Error.h"

#include "ErrorEvent.h"
#include "ErrorHandler.h"
#include "ReceiverProgramInfo.h"
#include "receiver/globals/Globals.h"

#include "receiver/ui/kit/TavixMessageBox.h"
#include "utilities/CustomEventInvoker.h"
#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>

#include <map>
#include <vector>

namespace Receiver {

namespace {

// A piece of an error text: a sentence, translated, or markup, appended as it is.
struct Piece {
    const char* text;
    bool translated;
};

Piece T(const char* text)
{
    return {text, true};
}

const Piece P{"<p>", false};
const Piece UL{"<ul>", false};
const Piece EUL{"</ul>", false};
const Piece LI{"<li>", false};
const Piece ELI{"</li>", false};
const Piece GAP{"  ", false};

struct Entry {
    int kind;
    const char* heading;
    std::vector<Piece> pieces;
};

constexpr int I = QMessageBox::Information;
constexpr int W = QMessageBox::Warning;
constexpr int C = QMessageBox::Critical;

const char* const kConsult = "Consult your organization's IT administrator or the Farlume User Guide for assistance.";

const std::map<Error::ErrorId, Entry>& table()
{
    static const std::map<Error::ErrorId, Entry> entries{
        {0,
         {I,
          "Your connection to the Remote Computer unexpectedly ended",
          {T("One of the following issues has likely occurred:"), UL, LI,
           T("Remote computer may have ended the connection"), ELI, LI, T("Your network connection has been lost"), ELI,
           LI, T("Your IT administrator has ended your session"), ELI, EUL, P, T(kConsult)}}},
        {1,
         {I,
          "",
          {T("Unable to connect to Sender."), P, T("Verify the hostname or IP address and try again."), P,
           T("Please refer to the 'Performance optimization and troubleshooting' section in the User Guide for "
             "more information.")}}},
        {2,
         {I,
          "Username/password is not correct for this Remote Computer",
          {T("Use the username and password associated with your account on the remote computer."), P, P,
           T("Username and password are often referred to as domain credentials or local login."), P, P, T(kConsult)}}},
        {3, {I, "", {T("Directory not found or can't access.")}}},
        {4, {I, "", {T("User not found in directory.txt file. Directory Mode has not been configured.")}}},
        {6,
         {I,
          "",
          {T("Authorization failed"), P,
           T("When you attempt to connect to another user's desktop a dialog is displayed on the Sender desktop "
             "asking the logged in user to allow your connection."),
           GAP,
           T("A user is not allowed to connect to another user's desktop unless they are explicitly "
             "allowed/authorized."),
           GAP,
           T("Either you were not granted access or the dialog timed-out and you were implicitly denied "
             "access.")}}},
        {7,
         {I,
          "The user's password on the Remote Computer has expired.",
          {T("Expired Sender credentials."), P,
           T("The credentials that you have used to connect to the user's desktop have expired."), GAP,
           T("A user is not allowed to connect to another user's desktop with an expired password."), GAP,
           T("Either you or your IT administrator must update your password for the remote system.")}}},
        {11, {C, "", {T("Could not locate the Directory file.")}}},
        {12, {I, "", {T("Could not lookup the users systems on the Directory file.")}}},
        {13, {I, "", {T("No systems were assigned to the user in the Directory file.")}}},
        {14, {W, "", {T("Setup Mode hotkey sequence too short.")}}},
        {15, {W, "", {T("Setup Mode hotkey sequence too long.")}}},
        {16,
         {W,
          "",
          {T("Setup Mode hotkey sequence may only consist of Ctrl, Alt, Shift and Space."), GAP,
           T("The sequence must start with Ctrl, Alt or Shift, and the first key pressed must be held down "
             "through the entire sequence.")}}},
        {17, {W, "", {T("A space may only be entered after Ctrl, Alt or Shift is pressed")}}},
        {18,
         {C, "", {T("Setup Mode hotkey sequence is invalid."), GAP, T("The sequence has been reset to the default.")}}},
        {19, {C, "", {T("Setup Mode hotkey sequence is invalid."), GAP, T("The sequence has been disabled.")}}},
        {20,
         {C,
          "",
          {T("Connection denied"), P,
           T("The Vantor remote console is enabled on the remote system you are trying to connect to."), GAP,
           T("The Vantor remote console must be disabled by re-configuring the system in User Mode before a "
             "connection is allowed.")}}},
        {21,
         {C,
          "",
          {T("Browser not found."), P, T("Specified browser not found."), GAP, T("Unable to find a suitable default."),
           GAP, T("Help system unavailable.")}}},
        {22, {I, "", {T("Invalid browser specified."), P, T("Using default browser.")}}},
        {23, {C, "", {T("Unable to start browser."), P, T("Help system unavailable.")}}},
        {24,
         {C,
          "",
          {T("Help file not found."), P, T("Reinstall the Receiver software to restore the documentation files.")}}},
        {25,
         {I,
          "Connection to Remote Computer Failed",
          {T("We were unable to locate the specified remote computer."), P, UL, LI,
           T("Entered Hostname or IP address may be incorrect"), ELI, LI,
           T("You may not have network access to the remote computer"), ELI, EUL, P,
           T("Some ways to access your network might include VPN or Gateway use."), P, T(kConsult)}}},
        {26,
         {I,
          "Remote Computer or its Software Needs Attention",
          {T("You specified a remote computer correctly, but one of the following issues exists:"), P, UL, LI,
           T("Sender app is not responding"), ELI, LI, T("Remote computer is off or in sleep mode"), ELI, LI,
           T("Remote computer network may be blocking access"), ELI, EUL, P, T(kConsult)}}},
        {27,
         {I,
          "",
          {T("The Sender was unable to match the requested resolution."), GAP,
           T("Connection is proceeding using the current Sender resolution.")}}},
        {28,
         {W,
          "",
          {T("The password is shorter than required.  "),
           T("(The password could also be too long, be too recent in its change history, not have enough unique "
             "characters, or not meet another password policy requirement.)")}}},
        {29, {C, "", {T("You must change your password before logging on.")}}},
        {30,
         {W,
          "",
          {T("The User name or old password is incorrect.  Letters in passwords must be typed using the correct "
             "case.")}}},
        {31, {C, "", {T("Failed to change your password.")}}},
        {32, {W, "", {T("The passwords you typed do not match.  Type the new password in both text boxes.")}}},
        {39,
         {I,
          "",
          {T("Unable to connect to Sender."), P,
           T("The receiver failed to verify the sender you are attempting to connect to and make a secure "
             "connection."),
           T("Please see the user guide on how to configure sender certificate verification.")}}},
        {40,
         {I,
          "",
          {T("Unable to connect to Sender."), P,
           T("The certificate supplied by the sender was previously declined and saved in the certificate store."), P,
           T("To allow this certificate, please see the user guide on how to remove certificates from the "
             "certificate store.")}}},
        {41,
         {I,
          "",
          {T("Connection to Sender was lost."), P,
           T("Please refer to the 'Troubleshooting' section in the User Guide for more information.")}}},
        {42,
         {I,
          "",
          {T("Display file not found or invalid. Please verify the file exists and contains a valid configuration."),
           GAP, T("Connection is proceeding using the current Sender resolution.")}}},
        {43, {I, "", {T("Access is prohibited for this username. Contact the IT administrator.")}}},
        {46,
         {I,
          "",
          {T("Unable to connect with Tavix Swiftlane enabled."), P,
           T("To make a connection now, unselect \"Tavix Swiftlane\" on the performance tab of the Receiver "
             "settings and try again."),
           P, T("To use Tavix Swiftlane, ask your IT administrator to open UDP on port 42966.")}}},
        {47, {I, "", {T("Unable to confirm the Sender was able to match the requested resolution due to a timeout.")}}},
    };
    return entries;
}

bool isPasswordChangeMessage(Error::ErrorId id)
{
    return id >= 28 && id <= 32;
}

} // namespace

bool Error::isTableId(ErrorId id)
{
    return table().count(id) != 0;
}

int Error::getErrorKind(ErrorId id)
{
    const auto entry = table().find(id);
    return entry == table().end() ? QMessageBox::Information : entry->second.kind;
}

QString Error::getErrorHeading(ErrorId id)
{
    const auto entry = table().find(id);
    return entry == table().end() ? QString() : QString::fromUtf8(entry->second.heading);
}

QString Error::getErrorString(ErrorId id)
{
    const auto entry = table().find(id);
    if (entry == table().end()) {
        return QString();
    }
    QString text;
    for (const Piece& piece : entry->second.pieces) {
        text += piece.translated ? QCoreApplication::translate("QObject", piece.text) : QString::fromUtf8(piece.text);
    }
    return text;
}

QString Error::getMessageString(const ErrorEvent& event)
{
    const int id = event.getMessageId();
    if (id >= 0 && id < Messages::Id::LAST_ID) {
        return QString::fromUtf8(Messages::messages[id].text);
    }
    return event.getText();
}

int Error::getMessageType(const ErrorEvent& event)
{
    const int id = event.getMessageId();
    if (id >= 0 && id < Messages::Id::LAST_ID) {
        const int kind = Messages::messages[id].kind;
        return kind < 5 ? kind : QMessageBox::Information;
    }
    return QMessageBox::Information;
}

void Error::setFixedWindowSize(TavixMessageBox* box, int length)
{
    if (length < 200) {
        box->setFixedSize(400, 250);
    } else if (length < 800) {
        box->setFixedSize(450, 400);
    } else {
        box->setFixedSize(500, 600);
    }
}

void Error::setupLegacyMessageBox(TavixMessageBox* box, ErrorId id)
{
    if (isTableId(id)) {
        box->setIcon(static_cast<QMessageBox::Icon>(getErrorKind(id)), getErrorHeading(id));
    }
    const QString text = getErrorString(id);
    box->setText(text);
    setFixedWindowSize(box, text.size());
}

void Error::setupNewMessageBox(TavixMessageBox* box, const ErrorEvent& event)
{
    box->setIcon(static_cast<QMessageBox::Icon>(getMessageType(event)), QString());
    box->setModal(true);
    const QString text = getMessageString(event);
    const int id = event.getMessageId();
    if (id >= 0 && id < Messages::Id::LAST_ID) {
        box->setText(text);
    } else {
        // Not one of ours: a sender's free text, whose markup must not be rendered (links, pictures).
        box->setPlainText(text);
    }
    setFixedWindowSize(box, text.size());
}

void Error::setupMessageBox(TavixMessageBox* box, const ErrorEvent& event)
{
    box->setMinimumWidth(300);
    if (event.isErrorId()) {
        setupLegacyMessageBox(box, event.getErrorId());
    } else {
        setupNewMessageBox(box, event);
    }
}

void Error::error(ErrorId id, QWidget* parent, bool asynchronous)
{
    if (!Globals::isShowGuiDialogs.load() && !isPasswordChangeMessage(id)) {
        return;
    }
    ErrorHandler* handler = ErrorHandler::instance();
    if (handler == nullptr) {
        LOG_ERROR("no Qt application; error " << id << " is not shown");
        return;
    }
    if (asynchronous) {
        QCoreApplication::postEvent(handler, new ErrorEvent(id, parent), Qt::NormalEventPriority);
        return;
    }
    ErrorHandler::displaySyncMessage(id, parent);
}

void Error::showCustomError(Messages::Id::Value id, const QString& text, QWidget* parent, std::function<void()> closed)
{
    if (!Globals::isShowGuiDialogs.load()) {
        if (closed) {
            closed();
        }
        return;
    }
    ErrorHandler* handler = ErrorHandler::instance();
    if (handler == nullptr) {
        LOG_ERROR("no Qt application; message " << static_cast<int>(id) << " is not shown");
        if (closed) {
            closed();
        }
        return;
    }
    Utilities::CustomEventInvoker::invoke(handler, new ErrorEvent(id, text, parent, std::move(closed)));
}

TavixMessageBox* Error::showNotice(const QString& text, QWidget* parent)
{
    TELVANE_ASSERT_UI_THREAD();
    if (!Globals::isShowGuiDialogs.load()) {
        return nullptr;
    }
    if (QCoreApplication::instance() == nullptr) {
        LOG_ERROR("no Qt application; notice is not shown");
        return nullptr;
    }
    ReceiverProgramInfo* info = ReceiverProgramInfo::Instance();
    if (parent == nullptr) {
        parent = ErrorHandler::iconParent();
        parent->setWindowIcon(QIcon(*info->getIcon()));
    }
    auto* box = new TavixMessageBox(parent, info->getProductName(), QString(), QMessageBox::Warning);
    box->setMinimumWidth(300);
    box->setIcon(QMessageBox::Warning, QString());
    box->setPlainText(text);
    setFixedWindowSize(box, text.size());
    LOG_INFO("Error::showNotice - notice shown");
    box->showWithoutWaiting();
    return box;
}

} // namespace Receiver
