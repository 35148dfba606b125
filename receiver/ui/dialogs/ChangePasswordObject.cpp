/*
 * Runs a password form on the UI thread while another thread blocks in wait. The posted event
 * builds and shows the window, and the slots then store the answer and set m_done, which the
 * waiting thread polls. The release store of m_done pairs with the acquire load in waitForPrompt,
 * so what was written before it is visible to the reader. If the waiter gives up first,
 * m_abandoned turns later events and clicks into no-ops and abandon closes the window.
 */
#include "ChangePasswordObject.h"

#include "CredentialPromptEvents.h"
#include "PromptWait.h"
#include "Ui_ChangePasswordDialog.h"

#include "receiver/shell/Error.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/receiver/UserProperties.h"

#include <QMetaObject>

namespace Receiver {

ChangePasswordObject::ChangePasswordObject(QString title, QString userName, QString oldPassword, QWidget* errorParent)
    : m_userName(std::move(userName)), m_oldPassword(std::move(oldPassword)), m_title(std::move(title)),
      m_errorParent(errorParent)
{
}

// Defined here because the unique_ptr member needs the complete Ui_ChangePasswordDialog, which the
// header only declares.
ChangePasswordObject::~ChangePasswordObject() = default;

void ChangePasswordObject::customEvent(QEvent* event)
{
    // The event may be delivered after the asking thread has given up; no window is shown then.
    if (event->type() != static_cast<QEvent::Type>(NewPasswordEvent::_eventId) || m_abandoned) {
        return;
    }
    m_form = std::make_unique<Ui_ChangePasswordDialog>();
    m_window = new TavixMainWindow();
    m_content = new QWidget(m_window);
    m_form->setupUi(m_content);
    for (CustomLineEdit* field : {m_form->editOldPassword, m_form->editNewPassword, m_form->editConfirmNewPassword}) {
        field->setEchoMode(QLineEdit::Password);
    }
    for (CustomLineEdit* field : {m_form->editOldPassword, m_form->editConfirmNewPassword}) {
        field->setAttribute(Qt::WA_InputMethodEnabled,
                            UserProperties::get<bool>("IsInputMethodForPasswordFieldEnabled"));
    }
    m_form->editUserName->setText(m_userName);
    m_form->editOldPassword->setText(m_oldPassword);
    // Queued, so that the slots run from the event loop after the button's own click handling has
    // returned, and not in the middle of it.
    connect(m_form->buttonOk, SIGNAL(clicked()), this, SLOT(slotPasswordOk()), Qt::QueuedConnection);
    connect(m_form->buttonCancel, SIGNAL(clicked()), this, SLOT(slotPasswordClose()), Qt::QueuedConnection);
    connect(m_form->buttonCancel, SIGNAL(clicked()), m_window, SLOT(onCloseButton()), Qt::QueuedConnection);
    connect(m_window, SIGNAL(canceled()), this, SLOT(slotPasswordClose()), Qt::QueuedConnection);
    m_window->setTitle(QStringLiteral("Change Password: ") + m_title);
    m_window->setFixedSize(m_content->maximumSize());
    m_window->scrollArea->setWidget(m_content);
    m_window->hideCustomMinimizeAndMaximizeButtons();
    m_window->setModal(true);
    m_window->show();
}

bool ChangePasswordObject::wait(const std::function<bool()>& abandoned)
{
    if (waitForPrompt(m_done, abandoned)) {
        return true;
    }
    // Set before the call is queued, so that an OK handled in between is ignored and the getters
    // go back to the values given at the start. The window belongs to the UI thread, so closing it
    // is left to abandon() there.
    m_abandoned = true;
    QMetaObject::invokeMethod(this, "abandon", Qt::QueuedConnection);
    return false;
}

void ChangePasswordObject::slotPasswordOk()
{
    // A second queued click can arrive after the first was accepted, and the window may be gone
    // already.
    if (!m_form || !m_window || m_done || m_abandoned) {
        return;
    }
    const QString newPassword = m_form->editNewPassword->text();
    // On a mismatch m_done stays false, so the asking thread goes on waiting while the user
    // corrects the entry.
    if (m_form->editConfirmNewPassword->text() != newPassword) {
        m_form->messageLabel->clear();
        Error::error(32, m_errorParent, false);
        return;
    }
    m_enteredOldPassword = m_form->editOldPassword->text();
    m_newPassword = newPassword;
    // Disconnected before closing, so that a canceled() sent by the closing window does not reach
    // slotPasswordClose.
    m_window->disconnect(this);
    m_window->onCloseButton();
    m_result = true;
    // Comes last: the asking thread may read the result and both passwords as soon as it sees this
    // flag.
    m_done.store(true, std::memory_order_release);
}

// Leaves m_result alone, so after a cancel wait returns true but getResult false. Cancel and the
// window's canceled() may both lead here; a repeat changes nothing.
void ChangePasswordObject::slotPasswordClose()
{
    m_done.store(true, std::memory_order_release);
}

void ChangePasswordObject::abandon()
{
    if (m_window) {
        m_window->disconnect(this);
        m_window->close();
    }
}

} // namespace Receiver
