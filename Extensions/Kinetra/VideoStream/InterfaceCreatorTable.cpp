#include "InterfaceCreatorTable.h"

#include "SenderProxyBinding.h"

void InterfaceCreatorTable::install(const std::string& name, InterfaceCreator creator)
{
    m_creators[name] = std::move(creator);
}

VideoInterfaces InterfaceCreatorTable::convert(const VideoStream::InterfaceMap& offered,
                                               const Ice::ConnectionPtr& connection) const
{
    VideoInterfaces interfaces;
    interfaces.max_load_factor(1.0f);
    for (const auto& entry : offered) {
        auto creator = m_creators.find(entry.first);
        if (creator == m_creators.end()) {
            continue;
        }
        interfaces[entry.first] =
            creator->second(SenderProxyBinding::bind(entry.second, connection, "interface " + entry.first));
    }
    return interfaces;
}
