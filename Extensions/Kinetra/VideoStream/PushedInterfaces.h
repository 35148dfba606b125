#pragma once

#include "IVideoStreamInterfaceProxy.h"
#include "SenderProxyBinding.h"

#include <ObservableIce.h>

// A pushed map of offered interfaces as wrappers: each proxy bound to the connection the notice
// arrived on, then made into its wrapper by the observer; names the observer makes nothing of are
// left out. Observer is any of the domain observers with createDomainInterface.
template <class Observer>
VideoInterfaces pushedInterfaces(Observer& observer, const VideoStream::InterfaceMap& offered,
                                 const Ice::ConnectionPtr& connection)
{
    VideoInterfaces interfaces;
    interfaces.max_load_factor(1.0f);
    for (const auto& entry : offered) {
        IVideoStreamInterfaceProxyPtr made = observer.createDomainInterface(
            entry.first, SenderProxyBinding::bind(entry.second, connection, "interface " + entry.first));
        if (made) {
            interfaces.emplace(entry.first, std::move(made));
        }
    }
    return interfaces;
}
