#include "IceProxyBuilder.h"

#include "IceHostText.h"
#include "IceProxyText.h"
#include "IceProxyTransforms.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <Ice/Communicator.h>

#include <string>

namespace Utilities {

IceProxyBuilder::IceProxyBuilder(Ice::ObjectPrx proxy) : m_proxy(std::move(proxy)) {}

IceProxyBuilder& IceProxyBuilder::addLocalConnectionFilter(const Ice::ConnectionPtr& connection)
{
    m_transforms.push_back(std::make_shared<IceProxyLocalConnectionFilter>(connection));
    return *this;
}

IceProxyBuilder& IceProxyBuilder::addPublishedEndpoints(const std::string& endpoints)
{
    m_transforms.push_back(std::make_shared<IceProxyPublishedEndpoints>(endpoints));
    return *this;
}

IceProxyBuilder& IceProxyBuilder::addInsertLocalAddress(const Ice::ConnectionPtr& connection)
{
    m_transforms.push_back(std::make_shared<IceProxyInsertLocalAddress>(connection));
    return *this;
}

IceProxyBuilder& IceProxyBuilder::addAppendLocalAddress(const Ice::ConnectionPtr& connection)
{
    m_transforms.push_back(std::make_shared<IceProxyAppendLocalAddress>(connection));
    return *this;
}

IceProxyBuilder& IceProxyBuilder::addReplaceAddress(const std::string& address)
{
    m_transforms.push_back(std::make_shared<IceProxyReplaceAddress>(address));
    return *this;
}

IceProxyBuilder& IceProxyBuilder::addOrderedSelection()
{
    m_transforms.push_back(std::make_shared<IceProxyOrderedSelection>());
    return *this;
}

Ice::ObjectPrx IceProxyBuilder::buildProxy() const
{
    Ice::ObjectPrx proxy = m_proxy;
    for (const auto& transform : m_transforms) {
        proxy = transform->transform(proxy);
    }
    return proxy;
}

Ice::ObjectPrx IceProxyBuilder::replaceHostAndPort(const Ice::ObjectPrx& proxy, const std::string& host,
                                                   unsigned int port)
{
    return replaceHostAndPort(proxy, host, icePortText(static_cast<unsigned long>(port)));
}

Ice::ObjectPrx IceProxyBuilder::replaceHostAndPort(const Ice::ObjectPrx& proxy, const std::string& host,
                                                   const std::string& port)
{
    const std::string hostText = iceHostText(host);
    const std::string portText = icePortText(port);
    const std::string text = proxy->ice_toString();
    if (text.size() > IceProxyText::kMaxLength) {
        LOG_WARN("proxy text of " << text.size() << " characters exceeds the limit of " << IceProxyText::kMaxLength
                                  << "; it is not rewritten to " << hostText << ":" << portText);
        throw Utilities::Exception("proxy text of " + std::to_string(text.size()) +
                                   " characters exceeds the limit of " + std::to_string(IceProxyText::kMaxLength));
    }
    const std::string rewritten = IceProxyText::replacePorts(IceProxyText::replaceHosts(text, hostText), portText);
    return proxy->ice_getCommunicator()->stringToProxy(rewritten);
}

} // namespace Utilities
