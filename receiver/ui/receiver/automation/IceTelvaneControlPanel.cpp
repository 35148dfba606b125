#include "IceTelvaneControlPanel.h"

#include "AutomationGuard.h"
#include "receiver/director/contract/IUiDirector.h"
#include "utilities/Log/LogStream.h"

#include <sstream>

namespace OrvTelvane {

IceTelvaneControlPanel::IceTelvaneControlPanel(Receiver::IUiDirector& director) : m_director(&director) {}

void IceTelvaneControlPanel::Destroy(const Ice::Current& current)
{
    try {
        current.adapter->remove(current.id);
    } catch (const Ice::Exception& exception) {
        LOG_DEBUG("IceTelvaneControlPanel::Destroy: " << AutomationGuard::describe(exception));
        throw IIceFailedException();
    } catch (...) {
        LOG_DEBUG("IceTelvaneControlPanel::Destroy: Unspecified exception!");
        throw IIceFailedException();
    }
}

void IceTelvaneControlPanel::Show(const Ice::Current&)
{
    m_director->showControlPanel();
}

void IceTelvaneControlPanel::Hide(const Ice::Current&)
{
    m_director->hideControlPanel();
}

void IceTelvaneControlPanel::ShowErrorDialogs(const Ice::Current&)
{
    m_director->showErrorDialogs();
}

void IceTelvaneControlPanel::HideErrorDialogs(const Ice::Current&)
{
    m_director->hideErrorDialogs();
}

} // namespace OrvTelvane
