#include "ReceiverSettingsWindowWrapper.h"

#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

ReceiverSettingsWindowWrapper::ReceiverSettingsWindowWrapper(QPointer<ControlForm> controlPanel)
    : m_controlPanel(std::move(controlPanel))
{
}

void ReceiverSettingsWindowWrapper::addPage(QString caption, QWidget* widget)
{
    TELVANE_ASSERT_UI_THREAD();
    if (!m_controlPanel) {
        // Nothing else would own the page's widget once the panel is gone.
        LOG_DEBUG("the control panel is gone; settings page \"" << caption << "\" not added");
        return;
    }
    m_controlPanel->addPage(caption, widget);
}

void ReceiverSettingsWindowWrapper::removePage(QString caption, QWidget* widget)
{
    TELVANE_ASSERT_UI_THREAD();
    if (m_controlPanel) {
        m_controlPanel->removePage(caption, widget);
    }
}

bool ReceiverSettingsWindowWrapper::isAdmin()
{
    return false;
}

bool ReceiverSettingsWindowWrapper::supportsQML()
{
    return false;
}

std::shared_ptr<IDomainDiagnostics> ReceiverSettingsWindowWrapper::diagnostics()
{
    return nullptr;
}

QWidget* ReceiverSettingsWindowWrapper::widget()
{
    return m_controlPanel ? m_controlPanel->optionsWidget() : nullptr;
}
