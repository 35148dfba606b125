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
class Ui_ChangePasswordDialog;

namespace Receiver {

// Asks the user, from a thread that is not the UI thread, for a new password when the sender
// demands a change; used as UserDomainPasswordObject is (construct, move to the UI thread, post a
// NewPasswordEvent, wait). Two different new passwords show error 32 over the error parent (the
// control panel); an empty new password is refused with a message. The form stays open in both.
//
// Threads: as UserDomainPasswordObject.
class ChangePasswordObject : public QObject {
    Q_OBJECT
public:
    ChangePasswordObject(QString title, QString userName, QString oldPassword, QWidget* errorParent);
    ~ChangePasswordObject() override;

    void customEvent(QEvent* event) override;
    // As UserDomainPasswordObject::wait: false when abandoned, and then there is nothing to read.
    bool wait(const std::function<bool()>& abandoned = {});

    bool getResult() const { return !m_abandoned && m_result.load(); }
    // The old password as the user left it after a confirmation, else the one given.
    QString getOldPassword() const { return getResult() ? m_enteredOldPassword : m_oldPassword; }
    QString getNewPassword() const { return getResult() ? m_newPassword : QString(); }

    TavixMainWindow* window() const { return m_window; }

public slots:
    void slotPasswordOk();
    void slotPasswordClose();

private slots:
    void abandon();

private:
    QString m_userName;
    QString m_oldPassword;
    QString m_enteredOldPassword;
    QString m_newPassword;
    QString m_title;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_result{false};
    std::atomic<bool> m_abandoned{false};
    QPointer<QWidget> m_errorParent;
    QWidget* m_content = nullptr;
    QPointer<TavixMainWindow> m_window;
    std::unique_ptr<Ui_ChangePasswordDialog> m_form;
};

} // namespace Receiver
