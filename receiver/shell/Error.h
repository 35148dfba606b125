#pragma once

#include "Messages.h"

#include <QString>

#include <functional>

class QWidget;
class TavixMessageBox;

namespace Receiver {

class ErrorEvent;

// The user-visible errors: each id of the error table becomes a branded message box on the UI
// thread, whichever thread reports it. With dialogs switched off (Globals::isShowGuiDialogs false)
// only the password-change messages (28 to 32) are shown and custom messages not at all.
class Error {
public:
    using ErrorId = unsigned;

    // Shows the message of id. Any thread. Asynchronous: posts it and returns. Synchronous: returns
    // once the box has been answered (or the UI event loop has ended, or the calling thread's work
    // was stopped), except under a handler of a session, view or window on the UI thread, where it
    // returns once the box is shown (ErrorHandler::displaySyncMessage). The parent may be null.
    static void error(ErrorId id, QWidget* parent, bool asynchronous);
    // Shows a media-graph message (or, for LAST_ID and above, the free text). Never waits for
    // the box when called off the UI thread. closed, when given, runs once the box has been
    // answered, or at once when no box is shown (dialogs off, no Qt application).
    static void showCustomError(Messages::Id::Value id, const QString& text, QWidget* parent,
                                std::function<void()> closed = {});
    // Shows free text (plain, never rendered) as a warning the person reads without being stopped:
    // a box that is not modal, shown before this returns. UI thread. The box deletes itself when
    // closed (hold it by QPointer); null when nothing is shown (dialogs off, no Qt application).
    static TavixMessageBox* showNotice(const QString& text, QWidget* parent);

    // The text of id, pieces translated in the context "QObject"; empty for an id not in the table.
    static QString getErrorString(ErrorId id);
    // Whether id is an entry of the table, and its icon kind (QMessageBox::Icon) and heading (empty:
    // the kind's default heading).
    static bool isTableId(ErrorId id);
    static int getErrorKind(ErrorId id);
    static QString getErrorHeading(ErrorId id);

    static QString getMessageString(const ErrorEvent& event);
    static int getMessageType(const ErrorEvent& event);

    static void setupLegacyMessageBox(TavixMessageBox* box, ErrorId id);
    static void setupNewMessageBox(TavixMessageBox* box, const ErrorEvent& event);
    static void setupMessageBox(TavixMessageBox* box, const ErrorEvent& event);
    // Fixed size by the text's length in UTF-16 code units: below 200 400x250, below 800 450x400,
    // else 500x600.
    static void setFixedWindowSize(TavixMessageBox* box, int length);
};

} // namespace Receiver
