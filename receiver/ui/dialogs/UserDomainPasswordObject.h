#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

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
// else runs on the UI thread. The results are read only after wait() has returned.
class UserDomainPasswordObject : public QObject {
    Q_OBJECT
public:
    explicit UserDomainPasswordObject(QString sender);
    ~UserDomainPasswordObject() override;

    void customEvent(QEvent* event) override;

    // Sleeps 80 ms per turn until the user has answered. When abandoned() turns true first (the
    // session went away, the program is stopping) the form is closed on the UI thread and the
    // answer counts as cancelled.
    void wait(const std::function<bool()>& abandoned = {});

    // 1 when the user confirmed with OK, else 0.
    int getResult() const { return m_abandoned ? 0 : m_result.load(); }
    QString getUserName() const { return getResult() != 0 ? m_userName : QString(); }
    QString getPassword() const { return getResult() != 0 ? m_password : QString(); }

    // The framed window while it is shown; for the UI thread.
    TavixMainWindow* window() const { return m_window; }

public slots:
    void slotAuthenticationOk();
    void slotAuthenticationClose();

private slots:
    void abandon();

private:
    std::unique_ptr<Ui_UserDomainPasswordDialog> m_form;
    QWidget* m_content = nullptr;
    QString m_userName;
    QString m_password;
    QString m_sender;
    std::atomic<bool> m_done{false};
    std::atomic<int> m_result{0};
    std::atomic<bool> m_abandoned{false};
    QPointer<TavixMainWindow> m_window;
};

} // namespace Receiver
