#include "DisplayModel.h"

#include "RenderState.h"

#include "utilities/Log/LogStream.h"

namespace Receiver {

DisplayModel::DisplayModel(IDisplaySession& session, const std::vector<ComponentMaker>& makers)
{
    try {
        for (const auto& make : makers)
            installComponent(make(session, this));
    } catch (...) {
        releaseComponents();
        throw;
    }
}

DisplayModel::~DisplayModel()
{
    releaseComponents();
}

void DisplayModel::releaseComponents()
{
    for (auto id = m_installOrder.rbegin(); id != m_installOrder.rend(); ++id)
        m_components.erase(*id);
    m_components.clear();
    m_installOrder.clear();
}

void DisplayModel::installComponent(IDisplayModelComponent* component)
{
    if (!component)
        return;
    std::shared_ptr<IDisplayModelComponent> owned(component);
    const int id = owned->id();
    m_components[id] = std::move(owned);
    m_installOrder.push_back(id);
}

template <typename Call> void DisplayModel::forEachComponent(Call call)
{
    for (int id : m_installOrder) {
        auto found = m_components.find(id);
        if (found != m_components.end())
            call(*found->second);
    }
}

int DisplayModel::getComponentCount()
{
    return static_cast<int>(m_components.size());
}

DisplayView* DisplayModel::getView()
{
    if (!m_view)
        throw Utilities::Exception("DisplayModel::getView - View not set yet");
    return m_view;
}

IDisplayModelComponent* DisplayModel::getInternalComponent(int id)
{
    auto found = m_components.find(id);
    if (found == m_components.end())
        throw Utilities::Exception("DisplayModel::getComponent - Unknown component request.");
    return found->second.get();
}

void DisplayModel::initialize(DisplayView* view)
{
    if (m_state == Connected)
        onDisconnect();
    m_view = view;
    forEachComponent([](IDisplayModelComponent& component) { component.initialize(); });
    m_state = Initialized;
}

void DisplayModel::onConnect()
{
    if (m_state == Connected) {
        LOG_ERROR("already connected");
        return;
    }
    forEachComponent([](IDisplayModelComponent& component) { component.onConnect(); });
    m_state = Connected;
}

void DisplayModel::onDisconnect()
{
    forEachComponent([](IDisplayModelComponent& component) { component.onDisconnect(); });
    m_state = NotInitialized;
}

std::vector<DisplayModel::ComponentMaker> DisplayModel::componentMakers()
{
    std::vector<ComponentMaker> makers;
    makers.push_back(RenderState::maker());
    return makers;
}

} // namespace Receiver
