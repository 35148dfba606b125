#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QEvent;
class QWidget;
class TavixMainWindow;
class Ui_UserDomainPasswordDialog;

namespace Receiver {

// Asks the user, from a thread that is not the UI thread, for the user name and password with
// which the receiver logs in to a sender. The asking thread makes the object, moves it to the UI
// thread, posts it a UserDomainPasswordEvent and waits; the UI thread shows the login form in an
// application-modal framed window. OK with an empty user name or password is refused with a
// message and the form stays open.
//
// Threads: construct, wait, read the results and deleteLater on the asking thread; everything
// else runs on the UI thread. The first answer settles the prompt (OK with both fields, Cancel,
// the window closed, or the wait abandoned); nothing is written after that, and the results are
// handed over under a lock, so the asking thread never reads what the UI thread is writing.
class UserDomainPasswordObject : public QObject {
    Q_OBJECT
public:
    explicit UserDomainPasswordObject(QString sender);
    ~UserDomainPasswordObject() override;

    void customEvent(QEvent* event) override;

    // Sleeps 80 ms per turn until the user has answered; true then. When abandoned() turns true
    // first (the session went away, the program is stopping) the form is closed on the UI thread,
    // the answer counts as cancelled and the result is false: the caller has nothing to read.
    bool wait(const std::function<bool()>& abandoned = {});

    // 1 when the user confirmed with OK, else 0.
    int getResult() const;
    // The typed answer after an OK, else empty.
    QString getUserName() const;
    QString getPassword() const;

    // The framed window while it is shown; for the UI thread.
    TavixMainWindow* window() const { return m_window; }

public slots:
    void slotAuthenticationOk();
    void slotAuthenticationCancel();
    void slotAuthenticationClose();

private slots:
    void abandon();

private:
    std::unique_ptr<Ui_UserDomainPasswordDialog> m_form;
    QWidget* m_content = nullptr;
    QString m_sender;
    std::atomic<bool> m_done{false};
    // The answer: written once on the UI thread, read on the asking thread.
    mutable std::mutex m_answerLock;
    bool m_settled = false;
    bool m_abandoned = false;
    int m_result = 0;
    QString m_userName;
    QString m_password;
    QPointer<TavixMainWindow> m_window;
};

} // namespace Receiver
