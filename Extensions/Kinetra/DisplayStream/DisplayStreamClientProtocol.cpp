/*
 * Connects a receiving client to the display stream by checking a permission in the connection's
 * properties and then building the pipeline manager. Construction validates its inputs and sets up
 * the connect-time tracker and the codec property; connect does the work through tryConnect and
 * turns its exceptions into a result. The manager exists from a successful connect until
 * disconnect or destruction.
 */
#include "DisplayStreamClientProtocol.h"

#include "DisplayStreamPipelineManager.h"

#include "Properties/IProperties.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/Cxx.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/SafePtr.h"
#include "utilities/Statistics/ValueTracker.h"

#include <algorithm>

namespace DisplayStream {

namespace {

const char kActiveCodec[] = "Legacy.Video.DisplayStream.ActiveCodec";
const char kPropertiesRequired[] = "Connection Properties required to make a DisplayStream connection";
constexpr int kTrackerWindow = 30;

// Uses connection without a null check, so it may be called only after the constructor's SafePtr
// has accepted the pointer.
std::shared_ptr<Utilities::IProperties> requireProperties(IConnection* connection)
{
    std::shared_ptr<Utilities::IProperties> properties = connection->properties();
    if (!properties)
        throw Utilities::Exception(kPropertiesRequired);
    return properties;
}

} // namespace

DisplayStreamClientProtocol::DisplayStreamClientProtocol(ConnectionHolder holder,
                                                         std::shared_ptr<ICompositor> compositor,
                                                         std::shared_ptr<IReceiverSystem> receiverSystem)
    : m_connection(holder.connection), m_compositor(std::move(compositor)), m_receiverSystem(std::move(receiverSystem)),
      m_trackers("DisplayStreamClientProtocol", SafePtr<IConnection*>(holder.connection)->stats())
{
    const std::string method = "DisplayStreamClientProtocol::DisplayStreamClientProtocol - ";
    if (!m_compositor)
        throw Utilities::Exception(method + "Invalid compositor supplied");
    if (!m_receiverSystem)
        throw Utilities::Exception(method + "Invalid legacy system supplied");
    m_trackers.createTracker<Utilities::ValueTracker>("ConnectionTime", kTrackerWindow);
    const std::shared_ptr<Utilities::IProperties> properties = requireProperties(m_connection);
    // The host registers the key for every connection before any client is made; a second
    // registration would throw and leave the generation out, so the host's row is used as it is.
    PropertyInfo activeCodec;
    activeCodec.name = kActiveCodec;
    activeCodec.isMutable = false;
    properties->addProperty(activeCodec, Utilities::IProperty::DEFAULT);
}

// Members are destroyed in reverse order, trackers first; the explicit reset lets the manager go
// while they still exist.
DisplayStreamClientProtocol::~DisplayStreamClientProtocol()
{
    m_pipelineManager.reset();
}

ClientConnectResult DisplayStreamClientProtocol::connect()
{
    m_trackers[0]->startTimer();
    ClientConnectResult result = ClientConnectResult::Connected;
    try {
        tryConnect();
    } catch (const std::exception& e) {
        LOG_INFO(e.what());
        result = ClientConnectResult::ConnectFailed;
    }
    // Reached after a failure too, so the tracker also receives the duration of failed attempts.
    m_trackers[0]->markTime();
    return result;
}

void DisplayStreamClientProtocol::tryConnect()
{
    const std::shared_ptr<Utilities::IProperties> properties = requireProperties(m_connection);
    // The setting is a list separated by spaces and compared word by word: "Other DisplayStream"
    // permits the override, "DisplayStreamX" does not.
    const std::vector<std::string> allowed =
        Cxx::split(properties->getPropertyValue("Legacy.Video.AllowOverride"), " ");
    if (std::find(allowed.begin(), allowed.end(), "DisplayStream") == allowed.end())
        throw Utilities::Exception("Not allowed to override the display stream");
    // Built before the property is set, so a constructor that throws leaves no claim that the
    // override is installed.
    m_pipelineManager = std::make_shared<DisplayStreamPipelineManager>(m_connection, m_compositor, m_receiverSystem);
    properties->setPropertyValue("Legacy.Video.OverrideInstalled", "1", Utilities::IProperty::CODE);
}

// Resetting an empty pointer does nothing, so this may follow a failed connect or an earlier
// disconnect. A copy obtained from pipelineManager keeps the manager alive.
void DisplayStreamClientProtocol::disconnect()
{
    m_pipelineManager.reset();
}

std::string DisplayStreamClientProtocol::id()
{
    return "Display Stream Client";
}

} // namespace DisplayStream
