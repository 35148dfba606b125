#include "UserDomainPasswordObject.h"

#include "CredentialPromptEvents.h"
#include "PromptWait.h"
#include "Ui_UserDomainPasswordDialog.h"

#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/kit/Theme.h"

#include <QCloseEvent>
#include <QMetaObject>

namespace Receiver {

UserDomainPasswordObject::UserDomainPasswordObject(QString sender) : m_sender(std::move(sender))
{
    qRegisterMetaType<QCloseEvent*>("QCloseEvent*");
}

UserDomainPasswordObject::~UserDomainPasswordObject() = default;

void UserDomainPasswordObject::customEvent(QEvent* event)
{
    if (event->type() != static_cast<QEvent::Type>(UserDomainPasswordEvent::_eventId)) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_answerLock);
        if (m_abandoned) {
            return;
        }
    }
    m_form = std::make_unique<Ui_UserDomainPasswordDialog>();
    m_window = new TavixMainWindow();
    m_content = new QWidget(m_window);
    m_form->setupUi(m_content);
    connect(m_form->buttonOk, SIGNAL(clicked()), this, SLOT(slotAuthenticationOk()), Qt::QueuedConnection);
    connect(m_form->buttonCancel, SIGNAL(clicked()), this, SLOT(slotAuthenticationCancel()));
    connect(m_form->buttonCancel, SIGNAL(clicked()), m_window, SLOT(onCloseButton()), Qt::QueuedConnection);
    connect(m_window, SIGNAL(canceled()), this, SLOT(slotAuthenticationClose()), Qt::QueuedConnection);
    connect(m_window, SIGNAL(windowClosed(QCloseEvent*)), this, SLOT(slotAuthenticationClose()), Qt::QueuedConnection);
    m_window->setTitle(QStringLiteral("Authenticate to ") + m_sender);
    m_window->setMaximumSize(m_content->maximumSize());
    m_window->scrollArea->setWidget(m_content);
    m_window->setFixedSize(m_window->width(), m_window->height());
    m_window->showCloseButtonAndPutWindowOnTop();
    m_window->setModal(true);
    m_form->editUserName->setFocus(Qt::OtherFocusReason);
    m_window->show();
    const QString style = QStringLiteral("<p style=\"font-family:'%1'\">").arg(Theme::StyleSheet::fontFamily());
    m_form->headingToolTip->setToolTip(
        style +
        QStringLiteral("Credentials used to login to your remote computer (Sender). This process is needed to unlock "
                       "the desktop on the remote computer.<br><br>These are the same credentials used when logging "
                       "into the computer without remote login. Often referred to as domain credentials or local "
                       "login, which has been provided by your organization.</p>"));
}

bool UserDomainPasswordObject::wait(const std::function<bool()>& abandoned)
{
    if (waitForPrompt(m_done, abandoned)) {
        return true;
    }
    {
        std::lock_guard<std::mutex> guard(m_answerLock);
        m_abandoned = true;
        m_settled = true;
    }
    QMetaObject::invokeMethod(this, "abandon", Qt::QueuedConnection);
    return false;
}

int UserDomainPasswordObject::getResult() const
{
    std::lock_guard<std::mutex> guard(m_answerLock);
    return m_abandoned ? 0 : m_result;
}

QString UserDomainPasswordObject::getUserName() const
{
    std::lock_guard<std::mutex> guard(m_answerLock);
    return !m_abandoned && m_result != 0 ? m_userName : QString();
}

QString UserDomainPasswordObject::getPassword() const
{
    std::lock_guard<std::mutex> guard(m_answerLock);
    return !m_abandoned && m_result != 0 ? m_password : QString();
}

void UserDomainPasswordObject::slotAuthenticationOk()
{
    if (!m_form || !m_window) {
        return;
    }
    const QString user = m_form->editUserName->text();
    const QString password = m_form->editPassword->text();
    {
        std::lock_guard<std::mutex> guard(m_answerLock);
        // An OK still queued behind a Cancel, a close or an abandoned wait changes nothing.
        if (m_settled) {
            return;
        }
        // Empty texts are answers too: an account may have no password, and the sender judges.
        m_userName = user;
        m_password = password;
        m_result = 1;
        m_settled = true;
    }
    m_window->onCloseButton();
}

void UserDomainPasswordObject::slotAuthenticationCancel()
{
    std::lock_guard<std::mutex> guard(m_answerLock);
    m_settled = true;
}

void UserDomainPasswordObject::slotAuthenticationClose()
{
    {
        std::lock_guard<std::mutex> guard(m_answerLock);
        m_settled = true;
    }
    m_done.store(true, std::memory_order_release);
}

void UserDomainPasswordObject::abandon()
{
    if (m_window) {
        m_window->disconnect(this);
        m_window->close();
    }
}

} // namespace Receiver
