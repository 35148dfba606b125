#pragma once

#include <Ice/Ice.h>

#include <memory>
#include <string>

namespace MediaStream {

// The sender's signaling plane of a stream, narrowed with a remote type check and made two-way;
// the receiver's adapter is set on its connection, so the sender's calls into the receiver's
// planes come back over it. base carries the caller's invocation time-out, which every later call
// keeps. Ice failures reach the caller; an object of another type gives NullHandleException.
template <typename Prx> Prx resolveSignalingPlane(const Ice::ObjectPrx& base, const Ice::ObjectAdapterPtr& adapter)
{
    if (!base || !adapter) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    Prx plane = Prx::checkedCast(base);
    if (!plane) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    plane = plane->ice_twoway();
    plane->ice_getConnection()->setAdapter(adapter);
    return plane;
}

// Serves a new plane servant under identity on the adapter and registers the sink on it as its
// observer under name (the servant then holds the sink until the sink's prepareForDelete).
template <typename Servant, typename Sink>
void servePlane(const Ice::ObjectAdapterPtr& adapter, IceUtil::Handle<Servant>& servant, const Ice::Identity& identity,
                const std::string& name, const std::shared_ptr<Sink>& sink)
{
    if (!adapter) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    servant = new Servant();
    adapter->add(servant, identity);
    servant->registerObserver(name, sink);
}

// Takes the servant under identity off the adapter; a deactivated adapter or a servant already
// gone is no failure of the caller's (destructors call it).
void removeServant(const Ice::ObjectAdapterPtr& adapter, const Ice::Identity& identity, const char* owner);

} // namespace MediaStream
